// The scan of the PCI ID database, on text.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cctype>

#include "pci_database.h"
#include "pci_names.h"
#include "text.h"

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
    "\t\t0000 0000  Zeroes\n"
    "\t\tffff ffff  Ones\n"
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

// A subsystem that no database here lists.
PciIds device(std::uint16_t vendor, std::uint16_t id) { return {vendor, id, 0xdead, 0xbeef}; }
PciIds device(std::uint16_t vendor, std::uint16_t id, std::uint16_t sv, std::uint16_t sd) {
    return {vendor, id, sv, sd};
}

// The text as a file to read, in memory.
int file_of(std::string_view text) {
    int fd = memfd_create("pci.ids", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    for (std::size_t at = 0; at < text.size();) {
        ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

bool lookup(const std::vector<PciIds>& queries, std::string_view text, std::vector<PciNames>& names,
            std::size_t piece = pci_ids_piece) {
    int fd = file_of(text);
    bool whole = read_pci_ids(fd, queries, names, piece);
    close(fd);
    return whole;
}

// The description of each query, or {"?"} where the text was refused.
// '0' in place of a hex digit breaks nothing.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::vector<std::string> describe(const std::vector<PciIds>& queries, std::string_view text,
                                  std::size_t piece = pci_ids_piece) {
    std::vector<PciNames> names;
    if (!lookup(queries, text, names, piece)) return {"?"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        out.push_back(utf8_from_utf16(describe_pci_device(queries[i], names[i])));
    }
    return out;
}

TEST(PciIds, DescribesInTheFourFormsAndOnlyWithinTheOwningBlock) {
    std::vector<PciIds> queries = {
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
        device(0x10ec, 0x8168, 0x0000, 0x0000),  // the lowest subsystem
        device(0x10ec, 0x8168, 0xffff, 0xffff),  // and the highest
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
        "Realtek Semiconductor Co., Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller",
        "Realtek Semiconductor Co., Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller",
        "Realtek Semiconductor Co., Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller (Zeroes)",
        "Realtek Semiconductor Co., Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller (Ones)",
    }));
}

// Two vendors one bit apart, with the same device and subsystem ids: each
// query gets the names of its own vendor's block.
TEST(PciIds, IdsOfOtherVendorsNeverMix) {
    const std::string text =
        "10ec  Realtek\n\tc821  Realtek's\n\t\t17aa 0001  Realtek board\n"
        "90ec  Other\n\tc821  Other's\n\t\t17aa 0001  Other board\n"
        "C 02  Network controller\n";
    EXPECT_EQ(describe({device(0x10ec, 0xc821, 0x17aa, 0x0001), device(0x90ec, 0xc821, 0x17aa, 0x0001)}, text),
              (std::vector<std::string>{"Realtek Realtek's (Realtek board)", "Other Other's (Other board)"}));
}

TEST(PciIds, AnyPieceSizeGivesTheSameNames) {
    std::vector<PciIds> queries = {device(0x8086, 0x06f0, 0x8086, 0x02a4), device(0x10ec, 0xc821)};
    std::vector<std::string> whole = describe(queries, database);
    EXPECT_EQ(whole[0], "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)");
    for (std::size_t piece : {1u, 2u, 7u, 64u}) EXPECT_EQ(describe(queries, database, piece), whole) << piece;
}

// Nothing is trusted before the end: damage after every needed block still refuses.
TEST(PciIds, TrustsOnlyAWholeFile) {
    std::vector<PciIds> queries = {device(0x10ec, 0xc821)};
    const std::string realtek = "10ec  Realtek\n\tc821  RTL8821CE\n";
    std::vector<PciNames> names;
    EXPECT_FALSE(lookup(queries, realtek + "1af4  Red Hat, Inc.\n\t\t\tbroken\nC 02  Network\n", names));
    EXPECT_FALSE(lookup(queries, realtek, names)) << "no list of classes: the file was cut";
    EXPECT_TRUE(lookup({}, database, names));
    EXPECT_FALSE(lookup({}, "\t\t\tbroken\nC 02  Network\n", names)) << "every line is checked";
}

// Exactly `n` bytes of comment and blank lines.
std::string padding(std::size_t n) {
    std::string text;
    while (n - text.size() > 1001) text += "#" + std::string(999, '.') + "\n";
    std::size_t rest = n - text.size();
    if (rest >= 2) text += "#" + std::string(rest - 2, '.') + "\n";
    if (rest == 1) text += "\n";
    return text;
}

// A comment line of exactly `length` bytes, line feed not counted.
std::string comment(std::size_t length) { return "# " + std::string(length - 2, 'x'); }

// The line and the file bounds, at their exact bytes, inside one read piece and
// across pieces.
TEST(PciIds, TheBoundsHoldToTheByte) {
    std::vector<PciIds> queries = {device(0x10ec, 0xc821)};
    const std::string realtek = "10ec  Realtek\n\tc821  RTL8821CE\n";
    const std::string classes = "C 02  Network controller\n";
    const std::string named = "Realtek RTL8821CE";
    // Where the long line starts: inside the first piece, just before a piece
    // ends, on its last byte, and at the start of the next.
    for (std::size_t at : {std::size_t{100}, pci_ids_piece - 500, pci_ids_piece - 1, pci_ids_piece}) {
        const std::string before = realtek + padding(at - realtek.size());
        const std::string last = realtek + classes + padding(at - realtek.size() - classes.size());
        ASSERT_EQ(before.size(), at);
        for (std::size_t piece : {pci_ids_piece, std::size_t{100}}) {
            for (const std::string end : {"\n", "\r\n"}) {
                std::size_t longest = pci_ids_max_line - (end.size() - 1);  // a CR counts
                std::string where = std::to_string(at) + " in pieces of " + std::to_string(piece) +
                                    (end.size() > 1 ? ", CR LF" : "");
                EXPECT_EQ(describe(queries, before + comment(longest) + end + classes, piece)[0], named) << where;
                EXPECT_EQ(describe(queries, before + comment(longest + 1) + end + classes, piece)[0], "?") << where;
            }
            // As the last line, without a line feed.
            EXPECT_EQ(describe(queries, last + comment(pci_ids_max_line), piece)[0], named) << at;
            EXPECT_EQ(describe(queries, last + comment(pci_ids_max_line + 1), piece)[0], "?") << at;
        }
    }
    // The whole file: exactly the most text, and one byte more.
    std::string text = realtek + classes;
    text += padding(pci_ids_max_bytes - text.size());
    ASSERT_EQ(text.size(), pci_ids_max_bytes);
    EXPECT_EQ(describe(queries, text)[0], named);
    text += "\n";
    EXPECT_EQ(describe(queries, text)[0], "?");
}

TEST(PciIds, ANulByteAnywhereRefuses) {
    const std::string whole = std::string(database);
    for (std::size_t at : {std::size_t{0}, std::size_t{20}, whole.size() - 1}) {
        std::string text = whole;
        text[at] = '\0';
        EXPECT_EQ(describe({device(0x10ec, 0xc821)}, text), std::vector<std::string>{"?"}) << at;
    }
}

// Subsystem lines listed twice are refused under a needed device, and cost
// about as much as the same lines under a device nobody needs.
TEST(PciIds, ManySubsystemsUnderANeededDeviceStayLinear) {
    std::string block = "10ec  Realtek\n\tc821  RTL8821CE\n";
    for (std::uint32_t i = 0; i < 320000; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "\t\t%04x %04x  Board\n", i >> 16 | 0x1000, i & 0xffff);
        block += line;
    }
    block += "C 02  Network controller\n";
    // The best of five rounds, taken in turn, so that the machine's load cancels out.
    auto once = [&](const PciIds& query) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(describe({query}, block).size(), 1u);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double needed = 1e9, unneeded = 1e9;
    for (int round = 0; round < 5; ++round) {
        needed = std::min(needed, once(device(0x10ec, 0xc821, 0x1003, 0x0001)));
        unneeded = std::min(unneeded, once(device(0x10ec, 0xc822)));
    }
#ifndef __SANITIZE_ADDRESS__
    // A sanitizer's cost is no measure of the program's.
    EXPECT_LT(needed, 3 * unneeded) << needed << " s against " << unneeded << " s";
#endif
    EXPECT_EQ(describe({device(0x10ec, 0xc821, 0x1003, 0x0001)}, block)[0], "Realtek RTL8821CE (Board)");
    std::string twice = block;
    twice.insert(twice.find("C 02"), "\t\t1000 0000  Again\n");
    EXPECT_EQ(describe({device(0x10ec, 0xc821)}, twice)[0], "?");
    EXPECT_EQ(describe({device(0x10ec, 0xc822)}, twice)[0], "Realtek Device c822") << "only where needed";
}

struct FormatCase {
    const char* name;
    std::string text;
    std::string expected;  // for 10ec:c821, "?" where the text is refused
};

TEST(PciIds, LineFormat) {
    const std::string classes = "C 02  Network controller\n\t80  Network controller\n";
    const std::string realtek = "10ec  Realtek\n\tc821  RTL8821CE\n";
    const std::string whole = realtek + classes;
    const FormatCase cases[] = {
        {"crlf", "10ec  Realtek\r\n\tc821  RTL8821CE\r\nC 02  Network controller\r\n", "Realtek RTL8821CE"},
        {"trailing blank", "10ec  Realtek \n\tc821  RTL8821CE\t\n" + classes, "Realtek RTL8821CE"},
        {"upper-case hex", "10EC  Realtek\n\tC821  RTL8821CE\n" + classes, "Realtek RTL8821CE"},
        {"no final newline", realtek + "C 02  Network controller", "Realtek RTL8821CE"},
        {"blank and comment lines inside a block",
         "10ec  Realtek\n\n   \n\t# comment\n\tc821  RTL8821CE\n" + classes, "Realtek RTL8821CE"},
        {"class block with programming interfaces", realtek + classes + "\t\t00  prog-if\nC 03  Display\n",
         "Realtek RTL8821CE"},
        {"invalid utf-8 in the needed vendor", "10ec  Real\xfftek\n\tc821  RTL8821CE\n" + classes, "?"},
        {"invalid utf-8 in the needed device", "10ec  Realtek\n\tc821  RTL\xc3\n" + classes, "?"},
        {"invalid utf-8 in the needed subsystem",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0001  \xed\xa0\x80\n" + classes, "?"},
        {"invalid utf-8 elsewhere", "0001  A\xff\n\t0002  B\xc3\n" + realtek +
         "\tc822  C\xff\n\t\t17aa 0002  D\xff\n" + classes, "Realtek RTL8821CE"},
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
        {"vendor 0000 first", "0000  Zero\n" + whole, "Realtek RTL8821CE"},
        {"twins under a vendor one bit away", "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0001  A\n"
         "90ec  Other\n\tc821  X\n\t\t17aa 0001  Y\n\t\t17aa 0001  Y\n" + classes, "Realtek RTL8821CE (A)"},
        {"device ffff in the needed block", "10ec  Realtek\n\tc821  RTL8821CE\n\tffff  Last\n" + classes,
         "Realtek RTL8821CE"},
        {"device listed twice in another block", "0001  A\n\t0002  X\n\t0002  Y\n" + whole, "Realtek RTL8821CE"},
        {"subsystem listed twice under another device",
         "10ec  Realtek\n\tc820  X\n\t\t17aa 0001  A\n\t\t17aa 0001  B\n\tc821  RTL8821CE\n" + classes,
         "Realtek RTL8821CE"},
        {"subsystem listed twice at the end of the needed block",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0002  A\n\t\t17aa 0002  B\n" + classes, "?"},
        {"subsystem listed twice before two class blocks",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0002  A\n\t\t17aa 0002  B\nC 02  Network\nC 03  Display\n", "?"},
        {"subsystem listed twice before the next vendor",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0002  A\n\t\t17aa 0002  B\n1af4  Red Hat\n" + classes, "?"},
        {"the same subsystem under two devices",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0002  A\n\tc822  X\n\t\t17aa 0002  B\n" + classes,
         "Realtek RTL8821CE"},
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
        EXPECT_EQ(describe({device(0x10ec, 0xc821, 0x17aa, 0x0001)}, c.text), std::vector<std::string>{c.expected})
            << c.name;
    }
}

// Each line shape, read whole, and broken at every byte before its name: a
// wrong character there makes it no line of that shape.
TEST(PciIds, EveryPositionOfEveryLineShape) {
    struct Shape {
        std::string line;
        PciLineKind kind;
        std::uint16_t id, subdevice;
        std::size_t name_at;
    };
    const Shape shapes[] = {
        {"8a0F  Vendor name", PciLineKind::vendor, 0x8a0f, 0, 6},
        {"\tB1c9  Device name", PciLineKind::device, 0xb1c9, 0, 7},
        {"\t\t17aA 2d9F  Subsystem name", PciLineKind::subsystem, 0x17aa, 0x2d9f, 13},
        {"C 0d  Class name", PciLineKind::device_class, 0x0d, 0, 6},
        {"\t8E  Subclass name", PciLineKind::subclass, 0x8e, 0, 5},
        {"\t\tf1  Interface name", PciLineKind::interface, 0xf1, 0, 6},
    };
    for (const Shape& shape : shapes) {
        PciLine line = classify_pci_ids_line(shape.line);
        EXPECT_EQ(line.kind, shape.kind) << shape.line;
        EXPECT_EQ(line.id, shape.id) << shape.line;
        EXPECT_EQ(line.subdevice, shape.subdevice) << shape.line;
        if (shape.kind == PciLineKind::vendor || shape.kind == PciLineKind::device ||
            shape.kind == PciLineKind::subsystem) {
            EXPECT_EQ(line.name, shape.line.substr(shape.name_at)) << shape.line;
        }
        // The shortest name, one character, and none at all.
        EXPECT_EQ(classify_pci_ids_line(shape.line.substr(0, shape.name_at + 1)).kind, shape.kind) << shape.line;
        EXPECT_EQ(classify_pci_ids_line(shape.line.substr(0, shape.name_at)).kind, PciLineKind::bad) << shape.line;
        EXPECT_EQ(classify_pci_ids_line(shape.line.substr(0, shape.name_at) + " ").kind, PciLineKind::bad)
            << "a blank is no name: " << shape.line;
        EXPECT_EQ(classify_pci_ids_line(shape.line + "\r").kind, shape.kind) << shape.line;
        for (std::size_t at = 0; at < shape.name_at; ++at) {
            for (char wrong : {'g', 'x', '\t', ' ', '0'}) {
                if (shape.line[at] == wrong || (wrong == '0' && is_hex(shape.line[at]))) continue;
                std::string broken = shape.line;
                broken[at] = wrong;
                EXPECT_NE(classify_pci_ids_line(broken).kind, shape.kind) << "'" << broken << "'";
            }
        }
    }
    EXPECT_EQ(classify_pci_ids_line("").kind, PciLineKind::blank);
    EXPECT_EQ(classify_pci_ids_line(" \t ").kind, PciLineKind::blank);
    EXPECT_EQ(classify_pci_ids_line("\t\t# 1234 5678  commented").kind, PciLineKind::blank);
    EXPECT_EQ(classify_pci_ids_line("8086  name\r\r").kind, PciLineKind::vendor) << "only one CR goes";
    EXPECT_EQ(classify_pci_ids_line("\r\r").kind, PciLineKind::bad);
}

}  // namespace
