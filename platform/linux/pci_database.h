// Device names from the PCI ID database (pci.ids), looked up in one pass over
// the whole file for every adapter at once. The file is trusted only whole:
// every line is checked, and any break refuses every lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter_enum.h"
#include "pci_ids_lines.h"

struct PciNames {
    bool vendor_listed = false;
    bool device_listed = false;
    bool subsystem_listed = false;
    std::u16string vendor;
    std::u16string device;
    std::u16string subsystem;
};

// The names of every query, from the database at `fd` read to its end; false,
// with `why` naming `path`, the line and the rule broken, when it cannot be
// read or is not a whole, well-formed database.
bool read_pci_ids(int fd, std::string_view path, const std::vector<PciIds>& queries, std::vector<PciNames>& names,
                  std::u16string& why, std::size_t piece = pci_ids_piece, Instructions isa = target_instructions);

// The same from the first of `paths` that exists, which must be a regular file.
bool lookup_pci_ids(const std::vector<std::string>& paths, const std::vector<PciIds>& queries,
                    std::vector<PciNames>& names, std::u16string& why);
