/*
 * Checks how PCI ids are looked up in a pci.ids text and put into words, and how sysfs addresses
 * and hex attributes are parsed, with strings in memory and no real devices. The table-like tests
 * go through describe, which runs lookup_pci_ids and pairs query i with names i. Other tests drive
 * a PciIdsScan by hand: begin_pci_ids_scan with the queries, feed_pci_ids with the pieces in
 * order, then finish_pci_ids_scan, whose result says whether the text as a whole was accepted. The
 * database fixture is constant, and each test makes its own scans, so the tests do not depend on
 * their order.
 */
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

// The third field says whether the query has subsystem ids; here it is false and the two zeros
// merely fill the fields.
PciIdQuery device(std::uint16_t vendor, std::uint16_t id) { return {vendor, id, false, 0, 0}; }
PciIdQuery device(std::uint16_t vendor, std::uint16_t id, std::uint16_t sv, std::uint16_t sd) {
    return {vendor, id, true, sv, sd};
}

// The description of each query, or {"?"} where the text was refused.
std::vector<std::string> describe(const std::vector<PciIdQuery>& queries, std::string_view text) {
    std::vector<PciIdNames> names;
    // A refusal becomes a list of one "?", so a table can expect it just like a name. An accepted
    // text with no queries would give an empty list instead.
    if (!lookup_pci_ids(queries, text, names)) return {"?"};
    std::vector<std::string> out;
    // Names are matched to queries by position, so lookup_pci_ids must give one entry for each
    // query, in the same order, even where a query is repeated.
    for (std::size_t i = 0; i < queries.size(); ++i) {
        out.push_back(utf8_from_utf16(describe_pci_device(queries[i], names[i])));
    }
    return out;
}

// The fixture repeats the same digits at several levels: 8086 is a vendor, a device of 0123 and a
// subvendor. A search for the digits alone would therefore find wrong names; a match counts only
// at its own level and under its own parents.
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
        device(0x10ec, 0x8168, 0x8086, 0x02a5),  // the subdevice, not the subvendor
        device(0x10ec, 0x8168, 0x8087, 0x02a4),  // the subvendor must match too
    };
    // The rows stand in the order of the queries. In the fourth, 1043 8432 is listed under
    // 10ec:8168 and not under 8086:06f0, so the text ends without parentheses. 8086:0d58 has a
    // listed vendor but no listed device and gives "Device 0d58" after the vendor; 7777:0001 has
    // neither and gives both ids.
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
        "Realtek Semiconductor Co., Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller",
        "Realtek Semiconductor Co., Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller",
    }));
}

TEST(PciIds, AnyPieceSizeGivesTheSameNames) {
    std::vector<PciIdQuery> queries = {device(0x8086, 0x06f0, 0x8086, 0x02a4), device(0x10ec, 0xc821)};
    std::vector<std::string> whole = describe(queries, database);
    // Pieces of one byte part each tab, digit and line feed from the next, so the scan must carry
    // an unfinished line over from call to call. Pieces of 64 bytes can hold several line ends as
    // well as a cut line.
    for (std::size_t piece : {1u, 2u, 7u, 64u}) {
        PciIdsScan scan;
        begin_pci_ids_scan(scan, queries);
        std::string_view text = database;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            // substr shortens the last piece to what is left, so the size of the text need not be
            // a multiple of the piece.
            ASSERT_TRUE(feed_pci_ids(scan, text.substr(at, piece)));
        }
        ASSERT_TRUE(finish_pci_ids_scan(scan));
        for (std::size_t i = 0; i < queries.size(); ++i) {
            EXPECT_EQ(utf8_from_utf16(describe_pci_device(queries[i], scan.names[i])), whole[i]);
        }
    }
}

// Nothing is trusted before the end: damage after every needed block still
// refuses, and the scan says so as soon as it sees it.
TEST(PciIds, TrustsOnlyAWholeFile) {
    PciIdsScan scan;
    std::vector<PciIdQuery> queries = {device(0x10ec, 0xc821)};
    begin_pci_ids_scan(scan, queries);
    EXPECT_TRUE(feed_pci_ids(scan, "10ec  Realtek\n\tc821  RTL8821CE\n"));
    EXPECT_TRUE(feed_pci_ids(scan, "1af4  Red Hat, Inc.\n"));
    // Three tabs are deeper than any level of the format. The device wanted was complete two lines
    // earlier, and the feed is refused all the same.
    EXPECT_FALSE(feed_pci_ids(scan, "\t\t\tbroken\n"));
    // This line is well formed, but a refusal is final: later feeds and the finish must fail too.
    EXPECT_FALSE(feed_pci_ids(scan, "C 02  Network controller\n"));
    EXPECT_FALSE(finish_pci_ids_scan(scan));

    // The names must be empty after a refusal, so a caller that misses the result has no partial
    // names to show.
    std::vector<PciIdNames> names;
    EXPECT_FALSE(lookup_pci_ids(queries, "10ec  Realtek\n\tc821  RTL8821CE\n", names))
        << "no list of classes: the file was cut";
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(lookup_pci_ids({}, database, names));
    EXPECT_FALSE(lookup_pci_ids({}, "\t\t\tbroken\n", names)) << "every line is checked";

    PciIdsScan fragment;
    // The last argument, false, drops the need for a class block: the same text that
    // lookup_pci_ids refused above now finishes well.
    begin_pci_ids_scan(fragment, queries, false);
    feed_pci_ids(fragment, "10ec  Realtek\n\tc821  RTL8821CE\n");
    EXPECT_TRUE(finish_pci_ids_scan(fragment)) << "a fragment needs no classes";
}

TEST(PciIds, MemoryStaysBounded) {
    std::vector<PciIdQuery> queries = {device(0x10ec, 0xc821)};
    PciIdsScan scan;
    begin_pci_ids_scan(scan, queries);
    const std::string zeros(65536, '\0');
    // 64 KiB of NUL bytes without a line feed must be refused at the first feed.
    EXPECT_FALSE(feed_pci_ids(scan, zeros));
    PciIdsScan endless;
    begin_pci_ids_scan(endless, queries);
    const std::string piece(65536, 'x');
    // Counts accepted bytes only. The piece has no line feed and is longer than a line may be, so
    // the first feed must fail and leave 0. If it were accepted, the loop would still end, since
    // 65536 is past the bound.
    std::size_t fed = 0;
    while (fed <= pci_ids_max_line && feed_pci_ids(endless, piece)) fed += piece.size();
    EXPECT_EQ(fed, 0u) << "a line longer than the longest line is refused";
    // The capacity is checked rather than the size, because it shows the memory taken; the factor
    // of two leaves room for a buffer that grows by doubling.
    EXPECT_LE(endless.carry.capacity(), 2 * pci_ids_max_line);

    PciIdsScan large;
    begin_pci_ids_scan(large, queries);
    std::string lines;
    while (lines.size() < 65536) lines += "# a comment line of a huge file\n";
    // The block is 2048 comment lines of 32 bytes, exactly 65536, so each feed ends on a line end
    // and no line is at fault. The loop ends only when a feed is refused, and that block is not
    // counted.
    std::uint64_t total = 0;
    while (feed_pci_ids(large, lines)) total += lines.size();
    EXPECT_LE(total, pci_ids_max_bytes) << "no more than the bound is read";
    // The lower bound shows that the refusal came from the size limit and not much earlier: the
    // accepted bytes must come within two blocks of it.
    EXPECT_GT(total + 2 * lines.size(), pci_ids_max_bytes);
}

// The text is a std::string and not a pointer, so that a case can hold a NUL byte and go on after
// it.
struct FormatCase {
    const char* name;
    std::string text;
    std::string expected;  // for 10ec:c821, "?" where the text is refused
};

TEST(PciIds, LineFormat) {
    // A text needs a class block to be accepted. The damaged cases mostly keep this one, so that
    // the damage, and not a missing end, is what refuses them.
    const std::string classes = "C 02  Network controller\n\t80  Network controller\n";
    const std::string realtek = "10ec  Realtek\n\tc821  RTL8821CE\n";
    const std::string whole = realtek + classes;
    // The longest line is 1024 bytes without its line feed: "# " and 1022 letters pass, 1023
    // letters do not. Vendors must rise, which also catches a device line without its tab: 0139
    // after 10ec reads as a vendor out of order. A repeated device refuses the text only in a
    // block that a query needs. Literals with a NUL byte give their length, or the string would
    // end there, and "\xa9" "altek" is split because the a would be read as a further hex digit.
    const FormatCase cases[] = {
        {"crlf", "10ec  Realtek\r\n\tc821  RTL8821CE\r\nC 02  Network controller\r\n", "Realtek RTL8821CE"},
        {"trailing blank", "10ec  Realtek \n\tc821  RTL8821CE\t\n" + classes, "Realtek RTL8821CE"},
        {"upper-case hex", "10EC  Realtek\n\tC821  RTL8821CE\n" + classes, "Realtek RTL8821CE"},
        {"no final newline", realtek + "C 02  Network controller", "Realtek RTL8821CE"},
        {"blank and comment lines inside a block",
         "10ec  Realtek\n\n   \n\t# comment\n\tc821  RTL8821CE\n" + classes, "Realtek RTL8821CE"},
        {"class block with programming interfaces", realtek + classes + "\t\t00  prog-if\nC 03  Display\n",
         "Realtek RTL8821CE"},
        {"invalid utf-8 becomes U+FFFD", "10ec  Real\xfftek\n\tc821  RTL\xc3\n" + classes,
         "Real\xef\xbf\xbdtek RTL\xef\xbf\xbd"},
        {"valid utf-8 kept", "10ec  R\xc3\xa9" "altek\n\tc821  \xf0\x9d\x84\x9e\n" + classes,
         "R\xc3\xa9" "altek \xf0\x9d\x84\x9e"},
        {"a line of exactly the longest length", realtek + "# " + std::string(1022, 'x') + "\n" + classes,
         "Realtek RTL8821CE"},
        // Damage anywhere refuses the file, before or after the needed block.
        {"broken line after the block", realtek + "1af4  Red Hat\n\t\t\tbroken\n" + classes, "?"},
        {"three tabs before", "0001  A\n\t\t\t0001  broken\n" + whole, "?"},
        {"bad hex before", "0001  A\n\t00g1  broken\n" + whole, "?"},
        {"one blank after a vendor id", "0001 A\n" + whole, "?"},
        {"one blank after a device id", "10ec  Realtek\n\tc820 RTL\n\tc821  RTL8821CE\n" + classes, "?"},
        {"vendor line with an empty name", "0001  \n" + whole, "?"},
        {"device before any vendor", "\t0001  orphan\n" + whole, "?"},
        {"subsystem right after a vendor line", "0001  A\n\t\t0001 0002  orphan\n" + whole, "?"},
        {"broken inside the needed block", "10ec  Realtek\n\tc821  RTL8821CE\n\tbroken\n" + classes, "?"},
        {"lower-case letter at column 0", "x 01  not a block\n" + whole, "?"},
        {"other top-level block", "S 01  something\n\t01  whatever\n" + whole, "?"},
        {"two carriage returns", realtek + "\r\r\n" + classes, "?"},
        {"merge marker", realtek + "<<<<<<< local\n" + classes, "?"},
        {"merge separator", realtek + "=======\n" + classes, "?"},
        {"device line that lost its tab", "10ec  Realtek\n0139  RTL-8139\n\tc821  RTL8821CE\n" + classes, "?"},
        {"vendor listed twice", whole.substr(0, realtek.size()) + "10ec  Realtek again\n" + classes, "?"},
        {"vendors out of order", "1af4  Red Hat\n" + whole, "?"},
        {"device listed twice in the needed block", "10ec  Realtek\n\tc821  A\n\tc821  B\n" + classes, "?"},
        {"subsystem listed twice in a needed block",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0001  A\n\t\t17aa 0001  B\n" + classes, "?"},
        {"device listed twice in another block", "0001  A\n\t0002  X\n\t0002  Y\n" + whole, "Realtek RTL8821CE"},
        {"vendor after the classes", whole + "1af4  Red Hat\n", "?"},
        {"interface before any subclass", realtek + "C 02  Network\n\t\t00  prog-if\n", "?"},
        {"truncated in the needed line", "10ec  Realtek\n\tc8", "?"},
        {"cut before the classes", realtek + "1af4  Red Hat\n", "?"},
        {"empty database", "", "?"},
        {"only classes", classes, "Device 10ec:c821"},
        {"nul byte in a name", std::string("10ec  Real\0tek\n\tc821  RTL8821CE\n", 32) + classes, "?"},
        {"nul byte in a comment", std::string("# a\0b\n", 6) + whole, "?"},
        {"a line one byte too long", realtek + "# " + std::string(1023, 'x') + "\n" + classes, "?"},
    };
    for (const FormatCase& c : cases) {
        // The query has a subsystem that no accepted text lists, so the expected names have no
        // parentheses.
        EXPECT_EQ(describe({device(0x10ec, 0xc821, 0x17aa, 0x0001)}, c.text), std::vector<std::string>{c.expected})
            << c.name;
    }
}

// The first argument is the one filled in. Its vendor and device stay although the table has
// others, and the subsystem, which it lacks, is taken over.
TEST(PciIds, SupplementFillsOnlyTheLevelsThatAreMissing) {
    PciIdNames system;
    system.vendor_listed = system.device_listed = true;
    system.vendor = u"Intel Corporation";
    system.device = u"Wireless-AC 9260";
    PciIdNames table;
    table.vendor_listed = table.device_listed = table.subsystem_listed = true;
    table.vendor = u"Intel";
    table.device = u"Device 2526";
    table.subsystem = u"Wireless-AC 9462";
    supplement_pci_id_names(system, table);
    EXPECT_EQ(utf8_from_utf16(describe_pci_device(device(0x8086, 0x2526, 0x8086, 0x02a4), system)),
              "Intel Corporation Wireless-AC 9260 (Wireless-AC 9462)");
    // A supplement with nothing listed must not wipe out what an earlier one filled in.
    PciIdNames nothing;
    supplement_pci_id_names(system, nothing);
    EXPECT_EQ(system.subsystem, u"Wireless-AC 9462");
}

// In the malformed cases each refused byte gives its own U+FFFD: e2 82, a cut sequence, gives two,
// and f4 90 80 80, which would be 0x110000, gives four. U+1D11E takes two UTF-16 units, a
// surrogate pair.
TEST(PciIds, Utf8Decoding) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"abc", u"abc"},
        {"\xc3\xa9", u"\u00e9"},
        {"\xe2\x82\xac", u"\u20ac"},
        {"\xf0\x9d\x84\x9e", u"\U0001d11e"},
        {"\xc2\x80", u"\u0080"},                 // the first two-byte value
        {"\xf4\x8f\xbf\xbf", u"\U0010ffff"},     // the last value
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
    // The key packs domain, bus, device and function as domain << 16 | bus << 8 | device << 3 |
    // function, so keys sort as addresses do. 0000:0a:1f.7 gives 0x0a00 | 0xf8 | 7 = 0x0aff. A
    // domain of eight digits needs 48 bits, hence the 64-bit type.
    const std::pair<const char*, std::uint64_t> good[] = {
        {"0000:00:00.0", 0},
        {"0000:00:14.3", 0x14 << 3 | 3},
        {"0000:0a:1f.7", 0x0a << 8 | 0x1f << 3 | 7},
        {"10000:e1:00.1", std::uint64_t{0x10000} << 16 | 0xe1 << 8 | 1},
        {"ffffffff:FF:00.0", std::uint64_t{0xffffffff} << 16 | 0xff << 8},
    };
    for (const auto& [name, key] : good) {
        // Starts at 1, since the first address has the key 0 and a parser that wrote nothing would
        // otherwise pass.
        std::uint64_t parsed = 1;
        EXPECT_TRUE(parse_pci_address(name, parsed)) << name;
        EXPECT_EQ(parsed, key) << name;
    }
    // The domain has four to eight digits, so three and nine are refused. A device ends at 1f and
    // a function at 7, which refuses 20 and 8.
    for (const char* name : {"", "000:00:00.0", "100000000:00:00.0", "0000:0:00.0", "0000:00:20.0",
                             "0000:00:00.8", "0000:00:00.00", "0000:00.00:0", "0000-00:00.0",
                             "0000:00:00", "0000:00:00.0x", "x000:00:00.0"}) {
        std::uint64_t parsed;
        EXPECT_FALSE(parse_pci_address(name, parsed)) << name;
    }
}

TEST(PciSysfs, HexAttributes) {
    std::uint32_t value = 0;
    // The second argument is the exact number of digits after 0x, not a maximum. One line feed at
    // the end may be there or not.
    EXPECT_TRUE(parse_hex_attribute("0x028000\n", 6, value));
    EXPECT_EQ(value, 0x028000u);
    EXPECT_TRUE(parse_hex_attribute("0x8086", 4, value));
    EXPECT_EQ(value, 0x8086u);
    EXPECT_TRUE(parse_hex_attribute("0xABcd\n", 4, value));
    EXPECT_EQ(value, 0xabcdu);
    // Four and eight digits are both refused where six are asked for, as are a capital X, a second
    // line feed and blanks on either side.
    for (const char* text : {"", "\n", "0x", "0x0280\n", "0x02800000\n", "028000\n", "0X028000",
                             "0x02800g\n", "0x028000\n\n", " 0x028000", "0x028000 "}) {
        EXPECT_FALSE(parse_hex_attribute(text, 6, value)) << text;
    }
}

}  // namespace
