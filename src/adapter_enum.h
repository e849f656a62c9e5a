// The present PCI network adapters and their device descriptions, read through
// the Setup API. This is the program's only contact with the platform's device
// configuration.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#include <setupapi.h>
#else
#include "setupapi_subset.h"
#endif

enum class AdapterRead {
    described,    // the buffer holds this adapter's description
    end,          // the set has no member at this index
    failed,       // the member exists but its description could not be read
    enum_failed,  // the platform could not tell whether a member is there
};

// 1024 bytes of UTF-16, terminator included.
constexpr std::size_t description_units = 512;
using DescriptionBuffer = char16_t[description_units];

struct NetworkAdapters {
    HDEVINFO set;
    SP_DEVINFO_DATA record;  // reused for every fetch
};

bool open_network_adapters(NetworkAdapters& adapters);
AdapterRead read_adapter_description(NetworkAdapters& adapters, std::uint32_t index,
                                     DescriptionBuffer& description);
void close_network_adapters(NetworkAdapters& adapters);
