// The PCI functions that Linux shows in sysfs: the network-class functions,
// each with its IDs, and the parsing of their names and attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter_enum.h"

struct PciFunction {
    std::uint64_t address;  // sorts in address order
    std::string path;       // the folder it was read from
    bool ids_read;          // false: an ID attribute is missing or damaged, and `why` says which
    PciIds ids;
    std::u16string why;
};

// The network-class functions (base class 0x02) under the sysfs at `root`, in
// address order. Every function in the bus list is read; every function of the
// device tree under its PCI roots must stand in that list. False, with `why`,
// when the listing cannot tell every function. `moved` is set where something
// vanished while it was read (ENOENT, ENODEV) or the lists disagree: what a
// bus that changes shows, so that a listing read again may be whole.
bool list_network_functions(const std::string& root, std::vector<PciFunction>& functions, bool& moved,
                            std::u16string& why);

// "domain:bus:device.function" in hex (the domain may have more than four
// digits) to a key that sorts in address order.
bool parse_pci_address(std::string_view name, std::uint64_t& key);

// "0x" and exactly `digits` hex digits, with at most one trailing newline.
bool parse_hex_attribute(std::string_view text, std::size_t digits, std::uint32_t& value);
