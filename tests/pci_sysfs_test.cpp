// The parsing of sysfs names and attributes.
#include <gtest/gtest.h>

#include <cstdint>

#include "pci_sysfs.h"

namespace {

TEST(PciSysfs, Addresses) {
    const std::pair<const char*, std::uint64_t> good[] = {
        {"0000:00:00.0", 0},
        {"0000:00:14.3", 0x14 << 3 | 3},
        {"0000:0a:1f.7", 0x0a << 8 | 0x1f << 3 | 7},
        {"10000:e1:00.1", std::uint64_t{0x10000} << 16 | 0xe1 << 8 | 1},
        {"ffffffff:FF:00.0", std::uint64_t{0xffffffff} << 16 | 0xff << 8},
    };
    for (const auto& [name, key] : good) {
        std::uint64_t parsed = 1;
        EXPECT_TRUE(parse_pci_address(name, parsed)) << name;
        EXPECT_EQ(parsed, key) << name;
    }
    for (const char* name : {"", "000:00:00.0", "100000000:00:00.0", "0000:0:00.0", "0000:00:20.0",
                             "0000:00:00.8", "0000:00:00.00", "0000:00.00:0", "0000-00:00.0",
                             "0000:00:00", "0000:00:00.0x", "x000:00:00.0", "0000:000:00.0",
                             "0000:00:000.0", "0000:00:0.0", "0000:00:00.", "0000:00:00.00"}) {
        std::uint64_t parsed;
        EXPECT_FALSE(parse_pci_address(name, parsed)) << name;
    }
}

TEST(PciSysfs, HexAttributes) {
    std::uint32_t value = 0;
    EXPECT_TRUE(parse_hex_attribute("0x028000\n", 6, value));
    EXPECT_EQ(value, 0x028000u);
    EXPECT_TRUE(parse_hex_attribute("0x8086", 4, value));
    EXPECT_EQ(value, 0x8086u);
    EXPECT_TRUE(parse_hex_attribute("0xABcd\n", 4, value));
    EXPECT_EQ(value, 0xabcdu);
    for (const char* text : {"", "\n", "0x", "0x0280\n", "0x02800000\n", "028000\n", "0X028000",
                             "0x02800g\n", "0x028000\n\n", " 0x028000", "0x028000 "}) {
        EXPECT_FALSE(parse_hex_attribute(text, 6, value)) << text;
    }
}

}  // namespace
