// The three operations of the enumeration over sysfs and the PCI ID database.
#include "adapter_enum_linux.h"

#include <time.h>

#include <algorithm>
#include <iterator>

#include "messages.h"
#include "pci_database.h"
#include "pci_names.h"
#include "pci_sysfs.h"
#include "trace_text.h"

// The description is the database's name for the device ID, which may name
// one of the several modules that the ID carries.
const bool ids_outrank_words = true;

namespace {

// A bus that changes (hot-plug, SR-IOV, Thunderbolt) shows a function's folder
// before its bus link and takes them away in the other order: a listing that
// catches it in between is read again, after 1, 2, 4, 8 and 16 ms, so that
// only damage that stays fails the open.
constexpr int listing_attempts = 6;
constexpr long nanoseconds_a_millisecond = 1000000;

void wait_before_attempt(int attempt) {
    timespec pause{0, (1L << (attempt - 1)) * nanoseconds_a_millisecond};
    while (::nanosleep(&pause, &pause) != 0) {
    }
}

}  // namespace

bool read_network_adapters(const std::string& sysfs_root, const std::vector<std::string>& database_paths,
                           std::vector<LinuxAdapter>& adapters, std::u16string& why) {
    std::vector<PciFunction> functions;
    for (int attempt = 1;; ++attempt) {
        bool moved = false;
        bool whole = list_network_functions(sysfs_root, functions, moved, why);
        if (!moved || attempt == listing_attempts) {
            if (!whole) return false;
            break;
        }
        wait_before_attempt(attempt);
    }
    // One pass over the database for every adapter whose IDs were read.
    std::vector<PciIds> queries;
    for (const PciFunction& f : functions) {
        if (f.ids_read) queries.push_back(f.ids);
    }
    std::vector<PciNames> names;
    std::u16string unnamed;
    bool named = queries.empty() || lookup_pci_ids(database_paths, queries, names, unnamed);
    std::size_t query = 0;
    for (const PciFunction& f : functions) {
        LinuxAdapter adapter{f.ids_read && named, {}, f.ids, f.ids_read ? unnamed : f.why};
        if (adapter.readable) {
            adapter.description = describe_pci_device(f.ids, names[query]);
            // 511 units and the terminator fit the buffer.
            if (adapter.description.size() >= description_units) {
                adapter.readable = false;
                adapter.why = failure_line(
                    f.path, format_line(trace_text::description_too_long, {std::uint64_t{description_units - 1}}));
            }
        }
        if (f.ids_read) ++query;
        adapters.push_back(std::move(adapter));
    }
    return true;
}

NetworkAdapters* open_network_adapters_at(const std::string& sysfs_root, const std::vector<std::string>& database_paths,
                                          std::u16string& why) {
    auto* set = new NetworkAdapters;
    if (!read_network_adapters(sysfs_root, database_paths, set->adapters, why)) {
        delete set;
        return nullptr;
    }
    return set;
}

AdapterRead read_adapter_description(NetworkAdapters& adapters, std::uint32_t index, DescriptionBuffer& description,
                                     PciIds& ids, std::u16string& why) {
    if (index >= adapters.adapters.size()) return AdapterRead::end;
    const LinuxAdapter& adapter = adapters.adapters[index];
    if (!adapter.readable) {
        why = adapter.why;
        return AdapterRead::failed;
    }
    std::fill(std::begin(description), std::end(description), u'\0');
    std::copy(adapter.description.begin(), adapter.description.end(), description);
    ids = adapter.ids;
    return AdapterRead::described;
}

void close_network_adapters(NetworkAdapters* adapters) { delete adapters; }
