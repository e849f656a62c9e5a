#include <csignal>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "adapter_enum.h"
#include "blacklist.h"
#include "trace.h"

int main(int argc, char** argv) {
#ifndef _WIN32
    // A reader that leaves early, or a full disk under a file size limit, must
    // not kill the process: the exit status still carries the verdict.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    Blacklist blacklist;
    build_blacklist(blacklist);

    if (argc > 1 && std::strcmp(argv[1], "/v") == 0) {
        verbose_mode = true;
        trace(u"verbose_mode = 1\n");
    }
    if (verbose_mode) {
        print_blacklist(blacklist);
    }

    NetworkAdapters adapters;
    if (!open_network_adapters(adapters)) {
        if (verbose_mode) {
            trace(u"SetupDiGetClassDevs() failed!\n");
        }
        write_verdict(false);
        return 0;
    }

    DescriptionBuffer description;
    PciIds ids;
    for (std::uint32_t index = 0;; ++index) {
        AdapterRead read = read_adapter_description(adapters, index, description, ids);
        switch (read) {
        case AdapterRead::end:
            close_network_adapters(adapters);
            if (verbose_mode) {
                trace(u"Success\n");
            }
            write_verdict(true);
            return 1;
        case AdapterRead::enum_failed:
            if (verbose_mode) {
                trace(u"SetupDiEnumDeviceInfo() failed!\n");
            }
            write_verdict(false);
            close_network_adapters(adapters);
            return 0;
        case AdapterRead::failed:
        case AdapterRead::ids_failed:
            if (verbose_mode) {
                trace(u"SetupDiGetDeviceRegistryProperty(%s) failed!\n",
                      {read == AdapterRead::failed ? u"SPDRP_DEVICEDESC" : u"SPDRP_HARDWAREID"});
            }
            write_verdict(false);
            close_network_adapters(adapters);
            return 0;
        case AdapterRead::described:
            break;
        }
        std::u16string_view text(description);
        if (verbose_mode) {
            trace(u"#%d: %s\n", {decimal(index + 1), text});
        }
        for (const BlacklistEntry& entry : blacklist) {
            bool by_words = entry_matches(entry, text);
            if (by_words || is_known_variant(entry, ids)) {
                if (verbose_mode) {
                    // Only the IDs tell why: the description does not.
                    if (!by_words) trace(u"Hardware ID: %s\n", {hardware_id_text(ids)});
                    trace(u"Blacklisted device (%s, %s) detected.\n", {entry.vendor, entry.model});
                }
                write_verdict(false);
                close_network_adapters(adapters);
                return 0;
            }
        }
    }
}
