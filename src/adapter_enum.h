// The present PCI network adapters, one at a time in the platform's order, each
// with its device description and PCI IDs. On Windows through the Setup API
// (adapter_enum.cpp, the program's only contact with the platform's device
// configuration); on Linux from sysfs and the PCI ID database (platform/linux).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pci_ids.h"

enum class AdapterRead {
    described,    // the buffer holds this adapter's description, and `ids` its PCI IDs
    end,          // the set has no member at this index
    failed,       // the member exists but its description could not be read
    ids_failed,   // the description was read, its hardware IDs were not
    enum_failed,  // the platform could not tell whether a member is there
};

// 1024 bytes of UTF-16, terminator included.
constexpr std::size_t description_units = 512;
using DescriptionBuffer = char16_t[description_units];

// ADAPTER_ENUM_SETUPAPI: the Setup API enumeration built elsewhere than on
// Windows, over a stand-in for the platform (the tests do).
#if defined(_WIN32) || defined(ADAPTER_ENUM_SETUPAPI)
#ifdef _WIN32
#include <windows.h>
#include <setupapi.h>
#else
#include "setupapi_subset.h"
#endif

struct NetworkAdapters {
    HDEVINFO set;
    SP_DEVINFO_DATA record;  // reused for every fetch
};
#else
#include <string>
#include <vector>

// Linux reads every adapter when the set is opened: the set is what it read.
struct LinuxAdapter {
    bool described;  // false: its IDs or its names could not be read
    std::u16string description;
    PciIds ids;
};

struct NetworkAdapters {
    std::vector<LinuxAdapter> adapters;  // in PCI address order
};
#endif

bool open_network_adapters(NetworkAdapters& adapters);
AdapterRead read_adapter_description(NetworkAdapters& adapters, std::uint32_t index,
                                     DescriptionBuffer& description, PciIds& ids);
void close_network_adapters(NetworkAdapters& adapters);
