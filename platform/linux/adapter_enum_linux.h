// The open of the adapter set on Linux, with the places it reads from as
// parameters: the program passes /sys and its compiled-in database paths,
// the tests fixture trees.
#pragma once

#include <string>
#include <vector>

#include "adapter_enum.h"

// Every network-class PCI function under `sysfs_root`, in address order, each
// described from the first database of `database_paths`. False when the
// listing cannot tell every adapter.
bool read_network_adapters(const std::string& sysfs_root,
                           const std::vector<std::string>& database_paths,
                           std::vector<LinuxAdapter>& adapters);
