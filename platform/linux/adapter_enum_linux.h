// The adapter set on Linux: every adapter is read when the set is opened. The
// places it reads from are parameters here: the program passes /sys and its
// compiled-in database paths, the tests fixture trees.
#pragma once

#include <string>
#include <vector>

#include "adapter_enum.h"

struct LinuxAdapter {
    bool readable;  // false: its IDs or its names could not be read, and `why` says so
    std::u16string description;
    PciIds ids;
    std::u16string why;
};

struct NetworkAdapters {
    std::vector<LinuxAdapter> adapters;  // in PCI address order
};

// Every network-class PCI function under `sysfs_root`, in address order, each
// described from the first database of `database_paths`. False, with `why`
// set, when the listing cannot tell every adapter.
bool read_network_adapters(const std::string& sysfs_root, const std::vector<std::string>& database_paths,
                           std::vector<LinuxAdapter>& adapters, std::u16string& why);

// The set of those adapters, as open_network_adapters makes it from /sys and
// the compiled-in database paths.
NetworkAdapters* open_network_adapters_at(const std::string& sysfs_root, const std::vector<std::string>& database_paths,
                                          std::u16string& why);
