// The seam between the check run and the platform: the present PCI network
// adapters, one at a time in the platform's order, each with its description
// and its PCI IDs. Each platform defines the set in its own folder: through
// the Setup API on Windows, from sysfs and the PCI ID database on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PciIds {
    std::uint16_t vendor = 0;
    std::uint16_t device = 0;
    std::uint16_t subvendor = 0;
    std::uint16_t subdevice = 0;
};

enum class AdapterRead {
    described,  // the buffer holds the adapter's description, and `ids` its PCI IDs
    end,        // the set has no member at this index
    failed,     // the member is there, but it could not be read
};

// 1024 bytes of UTF-16, terminator included.
constexpr std::size_t description_units = 512;
using DescriptionBuffer = char16_t[description_units];

// The platform's own.
struct NetworkAdapters;

// Where a description is a database's name for the device rather than the
// driver's text for these exact IDs (Linux): a device ID may be named after
// one of the models that it carries, so for a device that the known variants
// list for a model, the IDs alone decide.
extern const bool ids_outrank_words;

// A failure sets `why` to the trace's line for it.
NetworkAdapters* open_network_adapters(std::u16string& why);
AdapterRead read_adapter_description(NetworkAdapters& adapters, std::uint32_t index, DescriptionBuffer& description,
                                     PciIds& ids, std::u16string& why);
// Once for every set that was opened.
void close_network_adapters(NetworkAdapters* adapters);
