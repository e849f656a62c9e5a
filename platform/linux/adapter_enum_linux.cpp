// The three operations of the enumeration over sysfs and the PCI ID database.
#include "adapter_enum_linux.h"

#include <algorithm>
#include <iterator>

#include "pci_database.h"
#include "pci_ids_paths.h"
#include "pci_names.h"
#include "pci_sysfs.h"
#include "trace_text.h"
#include "output.h"

// The description is the database's name for the device ID, which may name
// one of the several modules that the ID carries.
const bool ids_outrank_words = true;

bool read_network_adapters(const std::string& sysfs_root, const std::vector<std::string>& database_paths,
                           std::vector<LinuxAdapter>& adapters, std::u16string& why) {
    std::vector<PciFunction> functions;
    if (!list_network_functions(sysfs_root, functions)) {
        why = trace_text::open_failed;
        return false;
    }
    // One pass over the database for every adapter whose IDs were read.
    std::vector<PciIds> queries;
    for (const PciFunction& f : functions) {
        if (f.ids_read) queries.push_back(f.ids);
    }
    std::vector<PciNames> names;
    bool named = queries.empty() || lookup_pci_ids(database_paths, queries, names);
    std::size_t query = 0;
    const std::u16string unreadable = format_line(trace_text::property_failed, {trace_text::description_property});
    for (const PciFunction& f : functions) {
        LinuxAdapter adapter{f.ids_read && named, {}, f.ids, {}};
        if (adapter.readable) adapter.description = describe_pci_device(f.ids, names[query]);
        // 511 units and the terminator fit the buffer.
        if (adapter.description.size() >= description_units) adapter.readable = false;
        if (!adapter.readable) adapter.why = unreadable;
        if (f.ids_read) ++query;
        adapters.push_back(std::move(adapter));
    }
    return true;
}

NetworkAdapters* open_network_adapters(std::u16string& why) {
    auto* set = new NetworkAdapters;
    if (!read_network_adapters("/sys", {std::begin(pci_ids_default_paths), std::end(pci_ids_default_paths)},
                               set->adapters, why)) {
        delete set;
        return nullptr;
    }
    return set;
}

AdapterRead read_adapter_description(NetworkAdapters& adapters, std::uint32_t index,
                                     DescriptionBuffer& description, PciIds& ids, std::u16string& why) {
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
