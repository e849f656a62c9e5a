// The PCI functions that Linux shows in sysfs: the listing of the network
// class, each function's IDs, and the parsing of names and attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter_enum.h"

struct PciFunction {
    std::uint64_t address;  // sorts in address order
    bool ids_read;          // false: an ID attribute is missing or damaged
    PciIds ids;
};

// The network-class functions (base class 0x02) under the sysfs at `root`, in
// address order. False when the listing cannot tell every one of them.
bool list_network_functions(const std::string& root, std::vector<PciFunction>& functions);

// "domain:bus:device.function" in hex (the domain may have more than four
// digits) to a key that sorts in address order.
bool parse_pci_address(std::string_view name, std::uint64_t& key);

// "0x" and exactly `digits` hex digits, with at most one trailing newline.
bool parse_hex_attribute(std::string_view text, std::size_t digits, std::uint32_t& value);
