// The check run: one pass over the present PCI network adapters, and the
// verdict as one digit and as the exit status.
#include "check_run.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "adapter_enum.h"
#include "blacklist.h"
#include "messages.h"
#include "output.h"
#include "trace_text.h"

namespace {

// Every end of the run: its trace line, the verdict, and the set released.
int finish(NetworkAdapters* adapters, std::u16string_view line, Verdict verdict) {
    trace(line);
    write_verdict(verdict);
    if (adapters != nullptr) close_network_adapters(adapters);
    return static_cast<int>(verdict);
}

}  // namespace

int run_check(int argc, char** argv) {
    set_up_standard_output();
    Blacklist blacklist;
    build_blacklist(blacklist);

    if (argc > 1 && std::strcmp(argv[1], "/v") == 0) {
        verbose_mode = true;
        trace(trace_text::verbose_mode);
    }
    print_blacklist(blacklist);

    std::u16string why;
    NetworkAdapters* adapters = open_network_adapters(why);
    if (adapters == nullptr) return finish(nullptr, why, Verdict::not_clean);

    DescriptionBuffer description;
    PciIds ids;
    for (std::uint32_t index = 0;; ++index) {
        AdapterRead read = read_adapter_description(*adapters, index, description, ids, why);
        if (read == AdapterRead::end) return finish(adapters, trace_text::success, Verdict::clean);
        if (read == AdapterRead::failed) return finish(adapters, why, Verdict::not_clean);

        std::u16string_view text(description);
        trace(trace_text::adapter, {index + 1, text});
        bool ids_shown = false;
        for (const BlacklistEntry& entry : blacklist) {
            bool matched = words_or_ids_match(entry, text, ids, ids_outrank_words);
            // Where the IDs decide against the words, the trace shows them, once.
            if (matched != entry_matches(entry, text) && !ids_shown) {
                trace(trace_text::hardware_id, {hardware_id_text(ids)});
                ids_shown = true;
            }
            if (matched) {
                return finish(adapters, format_line(trace_text::detected, {entry.vendor, entry.model}),
                              Verdict::not_clean);
            }
        }
    }
}
