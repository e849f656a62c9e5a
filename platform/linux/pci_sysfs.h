// Parsing of the PCI device entries and attributes that Linux shows in sysfs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// "domain:bus:device.function" in hex (the domain may have more than four
// digits) to a key that sorts in address order.
bool parse_pci_address(std::string_view name, std::uint64_t& key);

// "0x" and exactly `digits` hex digits, with at most one trailing newline.
bool parse_hex_attribute(std::string_view text, std::size_t digits, std::uint32_t& value);
