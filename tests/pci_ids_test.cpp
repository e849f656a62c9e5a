#include <gtest/gtest.h>

#include "pci_ids.h"
#include "pci_sysfs.h"
#include "trace.h"

namespace {

// Levels that share the same four hex digits, comments, a class block at the end.
const char* const database =
    "# pci.ids fixture\n"
    "#\tVendors, devices and subsystems. Please keep sorted.\n"
    "\n"
    "0123  Acme # not a comment\n"
    "\t8086  Acme 8086 device\n"
    "\t\t8086 06f0  Acme subsystem named like Intel\n"
    "10ec  Realtek Semiconductor Co., Ltd.\n"
    "\tc821  RTL8821CE 802.11ac PCIe Wireless Network Adapter\n"
    "\t8168  RTL8111/8168 PCI Express Gigabit Ethernet controller\n"
    "\t\t1043 8432  P8P67 and other motherboards\n"
    "#\t\t1043 ffff  commented out\n"
    "\t\t8086 02a4  Realtek board named like the Intel one\n"
    "1af4  Red Hat, Inc.\n"
    "8086  Intel Corporation\n"
    "\t06f0  Comet Lake PCH CNVi WiFi\n"
    "\t\t8086 0034  Wireless-AC 9560\n"
    "\t\t8086 02a4  Wireless-AC 9462\n"
    "\t02f0  Comet Lake PCH-LP CNVi WiFi\n"
    "9999  Vendor without devices\n"
    "C 02  Network controller\n"
    "\t00  Ethernet controller\n"
    "\t80  Network controller\n"
    "\t\t00  prog-if\n";

PciIdQuery device(std::uint16_t vendor, std::uint16_t id) { return {vendor, id, false, 0, 0}; }
PciIdQuery device(std::uint16_t vendor, std::uint16_t id, std::uint16_t sv, std::uint16_t sd) {
    return {vendor, id, true, sv, sd};
}

// The description of each query, or "?" where the lookup did not complete.
std::vector<std::string> describe(const std::vector<PciIdQuery>& queries, std::string_view text) {
    std::vector<PciIdNames> names = lookup_pci_ids(queries, text);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        out.push_back(names[i].known ? utf8_from_utf16(describe_pci_device(queries[i], names[i]))
                                     : "?");
    }
    return out;
}

TEST(PciIds, DescribesInTheFourFormsAndOnlyWithinTheOwningBlock) {
    std::vector<PciIdQuery> queries = {
        device(0x8086, 0x06f0, 0x8086, 0x02a4),
        device(0x10ec, 0xc821),
        device(0x8086, 0x06f0),
        device(0x8086, 0x06f0, 0x1043, 0x8432),  // subsystem listed under another device
        device(0x8086, 0x0d58),
        device(0x7777, 0x0001),
        device(0x10ec, 0x8086),  // a vendor's id standing as another vendor's device
        device(0x0123, 0x8086, 0x8086, 0x06f0),
        device(0x10ec, 0x8168, 0x8086, 0x02a4),
        device(0x10ec, 0x8168, 0x1043, 0xffff),  // only in a comment
        device(0x9999, 0xabcd),
        device(0x8086, 0x06f0, 0x8086, 0x02a4),  // the same device twice
    };
    EXPECT_EQ(describe(queries, database), (std::vector<std::string>{
        "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)",
        "Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter",
        "Intel Corporation Comet Lake PCH CNVi WiFi",
        "Intel Corporation Comet Lake PCH CNVi WiFi",
        "Intel Corporation Device 0d58",
        "Device 7777:0001",
        "Realtek Semiconductor Co., Ltd. Device 8086",
        "Acme # not a comment Acme 8086 device (Acme subsystem named like Intel)",
        "Realtek Semiconductor Co., Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller "
        "(Realtek board named like the Intel one)",
        "Realtek Semiconductor Co., Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller",
        "Vendor without devices Device abcd",
        "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)",
    }));
}

TEST(PciIds, AnyPieceSizeGivesTheSameNames) {
    std::vector<PciIdQuery> queries = {device(0x8086, 0x06f0, 0x8086, 0x02a4), device(0x10ec, 0xc821)};
    std::vector<std::string> whole = describe(queries, database);
    for (std::size_t piece : {1u, 2u, 7u, 64u}) {
        PciIdsScan scan;
        begin_pci_ids_scan(scan, queries);
        std::string_view text = database;
        for (std::size_t at = 0; at < text.size() && feed_pci_ids(scan, text.substr(at, piece)); at += piece) {
        }
        finish_pci_ids_scan(scan);
        for (std::size_t i = 0; i < queries.size(); ++i) {
            ASSERT_TRUE(scan.names[i].known);
            EXPECT_EQ(utf8_from_utf16(describe_pci_device(queries[i], scan.names[i])), whole[i]);
        }
    }
}

TEST(PciIds, StopsReadingOnceEveryVendorBlockHasEnded) {
    PciIdsScan scan;
    std::vector<PciIdQuery> queries = {device(0x10ec, 0xc821)};
    begin_pci_ids_scan(scan, queries);
    EXPECT_TRUE(feed_pci_ids(scan, "10ec  Realtek\n\tc821  RTL8821CE\n"));
    EXPECT_FALSE(feed_pci_ids(scan, "1af4  Red Hat, Inc.\n")) << "the next vendor ends the block";
    EXPECT_FALSE(feed_pci_ids(scan, "this line is never read\n"));
    finish_pci_ids_scan(scan);
    EXPECT_TRUE(scan.names[0].known);
    EXPECT_EQ(utf8_from_utf16(describe_pci_device(queries[0], scan.names[0])), "Realtek RTL8821CE");

    PciIdsScan none;
    std::vector<PciIdQuery> no_queries;
    begin_pci_ids_scan(none, no_queries);
    EXPECT_FALSE(feed_pci_ids(none, database)) << "nothing to look up needs no text";
}

struct FormatCase {
    const char* name;
    std::string text;
    std::string expected;  // for 10ec:c821
};

TEST(PciIds, LineFormat) {
    const std::string realtek = "10ec  Realtek\n\tc821  RTL8821CE\n";
    const FormatCase cases[] = {
        {"crlf", "10ec  Realtek\r\n\tc821  RTL8821CE\r\n", "Realtek RTL8821CE"},
        {"trailing blank", "10ec  Realtek \n\tc821  RTL8821CE\t\n", "Realtek RTL8821CE"},
        {"upper-case hex", "10EC  Realtek\n\tC821  RTL8821CE\n", "Realtek RTL8821CE"},
        {"no final newline", "10ec  Realtek\n\tc821  RTL8821CE", "Realtek RTL8821CE"},
        {"blank and comment lines inside a block",
         "10ec  Realtek\n\n   \n\t# comment\n\tc821  RTL8821CE\n", "Realtek RTL8821CE"},
        {"other top-level blocks before vendors", "S 01  something\n\tzz  whatever\n" + realtek,
         "Realtek RTL8821CE"},
        {"invalid utf-8 becomes U+FFFD", "10ec  Real\xfftek\n\tc821  RTL\xc3\n",
         "Real\xef\xbf\xbdtek RTL\xef\xbf\xbd"},
        {"valid utf-8 kept", "10ec  R\xc3\xa9" "altek\n\tc821  \xf0\x9d\x84\x9e\n",
         "R\xc3\xa9" "altek \xf0\x9d\x84\x9e"},
        {"broken line after the block", realtek + "1af4  Red Hat\n\t\t\tbroken\n", "Realtek RTL8821CE"},
        {"three tabs before", "0001  A\n\t\t\t0001  broken\n" + realtek, "?"},
        {"bad hex before", "0001  A\n\t00g1  broken\n" + realtek, "?"},
        {"one blank after the id", "0001 A\n" + realtek, "?"},
        {"device before any vendor", "\t0001  orphan\n" + realtek, "?"},
        {"subsystem before any device", "0001  A\n\t\t0001 0002  orphan\n" + realtek, "?"},
        {"broken inside the needed block", "10ec  Realtek\n\tc821  RTL8821CE\n\tbroken\n", "?"},
        {"lower-case letter at column 0", "x 01  not a block\n" + realtek, "?"},
        {"truncated in the needed line", "10ec  Realtek\n\tc8", "?"},
        {"empty database", "", "Device 10ec:c821"},
        {"nul byte in a name", std::string("10ec  Real\0tek\n\tc821  RTL8821CE\n", 32), "?"},
        {"nul byte in a comment", std::string("# a\0b\n10ec  Realtek\n\tc821  RTL8821CE\n", 37),
         "Realtek RTL8821CE"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(describe({device(0x10ec, 0xc821)}, c.text), std::vector<std::string>{c.expected})
            << c.name;
    }
}

TEST(PciIds, BreakKeepsNamesOfBlocksAlreadyRead) {
    std::string text = "10ec  Realtek\n\tc821  RTL8821CE\n8000  B\n\t\t\tbroken\n8086  Intel\n";
    EXPECT_EQ(describe({device(0x10ec, 0xc821), device(0x8086, 0x06f0)}, text),
              (std::vector<std::string>{"Realtek RTL8821CE", "?"}));
}

TEST(PciIds, Utf8Decoding) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"abc", u"abc"},
        {"\xc3\xa9", u"\u00e9"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9d\x84\x9e", u"\U0001d11e"},
        {"\xc0\xaf", u"\ufffd\ufffd"},          // overlong
        {"\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},  // overlong
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},  // a surrogate
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // past U+10FFFF
        {"\xe2\x82", u"\ufffd\ufffd"},          // cut short
        {"\x80x", u"\ufffdx"},
    };
    for (const auto& [utf8, utf16] : cases) EXPECT_EQ(utf16_from_utf8(utf8), utf16) << utf8;
}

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
                             "0000:00:00", "0000:00:00.0x", "x000:00:00.0"}) {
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
