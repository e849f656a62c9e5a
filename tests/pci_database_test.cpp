// The scan of the PCI ID database, on text.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "pci_database.h"
#include "pci_names.h"
#include "reference_pci_ids.h"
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

// The description of each query, or the one line that refuses the text (its
// line feed taken off), read in pieces of `piece` bytes.
std::vector<std::string> describe(const std::vector<PciIds>& queries, std::string_view text,
                                  std::size_t piece = pci_ids_piece, Instructions isa = target_instructions) {
    int fd = file_of(text);
    std::vector<PciNames> names;
    std::u16string why;
    bool whole = read_pci_ids(fd, "pci.ids", queries, names, why, piece, isa);
    close(fd);
    if (!whole) {
        std::string line = utf8_from_utf16(why);
        EXPECT_EQ(line.back(), '\n');
        line.pop_back();
        return {line};
    }
    EXPECT_EQ(why, u"");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        out.push_back(utf8_from_utf16(describe_pci_device(queries[i], names[i])));
    }
    return out;
}

// The number of the line that would follow `text`.
std::size_t next_line(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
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

// IDs at the ends of their range, which a database may list: vendor, device
// and subsystem 0000 and ffff; and two needed devices that list the same
// subsystem, which is no twin.
TEST(PciIds, DegenerateIdsAreLookedUpLikeAnyOther) {
    const std::string text =
        "0000  Zero vendor\n\t0000  Zero device\n\t\t0000 0000  Zero subsystem\n\t\tffff ffff  Ones\n"
        "\tffff  Ones device\n\t\t0000 0000  Zero under ones\n"
        "10ec  Realtek\n\tc821  A\n\t\t17aa 0001  Board\n\tc822  B\n\t\t17aa 0001  Board too\n"
        "ffff  Ones vendor\n\tffff  Last\n\t\tffff ffff  Last of all\n"
        "C 02  Network controller\n";
    EXPECT_EQ(describe({device(0x0000, 0x0000, 0x0000, 0x0000), device(0x0000, 0x0000, 0xffff, 0xffff),
                        device(0x0000, 0xffff, 0x0000, 0x0000), device(0xffff, 0xffff, 0xffff, 0xffff),
                        device(0x10ec, 0xc821, 0x17aa, 0x0001), device(0x10ec, 0xc822, 0x17aa, 0x0001),
                        device(0x0000, 0x0000, 0x0000, 0x0001), device(0xffff, 0xfffe, 0xffff, 0xffff)},
                       text),
              (std::vector<std::string>{
                  "Zero vendor Zero device (Zero subsystem)", "Zero vendor Zero device (Ones)",
                  "Zero vendor Ones device (Zero under ones)", "Ones vendor Last (Last of all)", "Realtek A (Board)",
                  "Realtek B (Board too)", "Zero vendor Zero device", "Ones vendor Device fffe"}));
    // Every query for the same IDs gets the same names, however many.
    std::vector<PciIds> many(1000, device(0x0000, 0x0000, 0x0000, 0x0000));
    std::vector<std::string> names = describe(many, text);
    EXPECT_EQ(names, std::vector<std::string>(1000, "Zero vendor Zero device (Zero subsystem)"));
}

// A vendor's needed devices, some of them not in the database, and one
// wanted with many subsystems, which are searched for: each gets its own.
TEST(PciIds, ManyNeededDevicesAndSubsystemsOfOneVendor) {
    std::string text = "10ec  Realtek\n\t0001  One\n\t\t17aa 0001  One's\n\t0003  Three\n\t\t17aa 0003  Three's\n"
                       "\t0004  Four\n";
    std::vector<PciIds> queries = {device(0x10ec, 0x0001, 0x17aa, 0x0001), device(0x10ec, 0x0002, 0x17aa, 0x0002),
                                   device(0x10ec, 0x0003, 0x17aa, 0x0003)};
    std::vector<std::string> expected = {"Realtek One (One's)", "Realtek Device 0002", "Realtek Three (Three's)"};
    for (std::uint16_t sub = 0x0010; sub < 0x0030; sub += 2) {
        char line[64];
        std::snprintf(line, sizeof line, "\t\t17aa %04x  Board %04x\n", sub, sub);
        text += line;
        queries.push_back(device(0x10ec, 0x0004, 0x17aa, sub));
        expected.push_back("Realtek Four (Board " + std::string(line + 7, 4) + ")");
    }
    // A subsystem of another subvendor, the same subdevice: no other's name.
    text += "\t\t17ab 0012  Another maker's board\nC 02  Network controller\n";
    for (std::uint16_t subvendor : {0x17a9, 0x17ab}) {
        for (std::uint16_t sub : {0x0010, 0x0012}) queries.push_back(device(0x10ec, 0x0004, subvendor, sub));
    }
    for (const char* name : {"Realtek Four", "Realtek Four", "Realtek Four", "Realtek Four (Another maker's board)"}) {
        expected.push_back(name);
    }
    EXPECT_EQ(describe(queries, text), expected);
    // A subsystem under one device is no other device's, however the keys run.
    const std::string other = "10ec  Realtek\n\t0001  One\n\t\t17aa 0001  One's\n\t0003  Three\n"
                              "\t\t17aa 0001  Three's\n\t\t17aa 0005  Three's other\n\t0004  Four\nC 02  Network\n";
    EXPECT_EQ(describe({device(0x10ec, 0x0001, 0x17aa, 0x0001), device(0x10ec, 0x0002, 0x17aa, 0x0002),
                        device(0x10ec, 0x0003, 0x17aa, 0x0001), device(0x10ec, 0x0004, 0x17aa, 0x0005)},
                       other),
              (std::vector<std::string>{"Realtek One (One's)", "Realtek Device 0002", "Realtek Three (Three's)",
                                        "Realtek Four"}));
    // A device that no query needs between two that one does: the second is
    // still read for its name, whatever its subsystem.
    EXPECT_EQ(describe({device(0x10ec, 0x0001, 0x17aa, 0x0001), device(0x10ec, 0x0003, 0x17aa, 0x0003)},
                       "10ec  Realtek\n\t0001  One\n\t0002  Two, not needed\n\t0003  Three\nC 02  Network\n"),
              (std::vector<std::string>{"Realtek One", "Realtek Three"}));
}

// Of two names that cannot be shown, the first in the file is the one named,
// whichever query needs it.
TEST(PciIds, OfTwoNamesThatAreNotTextTheFirstIsNamed) {
    const std::string text = "0001  A\n\t0002  B\xff\n10ec  Realtek\xff\n\tc821  RTL\xc3\nC 02  Network\n";
    for (const auto& queries : {std::vector<PciIds>{device(0x0001, 0x0002), device(0x10ec, 0xc821)},
                                std::vector<PciIds>{device(0x10ec, 0xc821), device(0x0001, 0x0002)}}) {
        EXPECT_EQ(describe(queries, text), std::vector<std::string>{"pci.ids:2: name is not UTF-8"});
    }
    EXPECT_EQ(describe({device(0x10ec, 0xc821)}, text), std::vector<std::string>{"pci.ids:3: name is not UTF-8"});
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
    EXPECT_EQ(describe(queries, realtek + "1af4  Red Hat, Inc.\n\t\t\tbroken\nC 02  Network\n")[0],
              "pci.ids:4: not an entry, a comment or a blank line");
    EXPECT_EQ(describe(queries, realtek)[0], "pci.ids: ends before its list of device classes")
        << "no list of classes: the file was cut";
    EXPECT_EQ(describe({}, database), std::vector<std::string>{});
    EXPECT_EQ(describe({}, "\t\t\tbroken\nC 02  Network\n"),
              std::vector<std::string>{"pci.ids:1: not an entry, a comment or a blank line"})
        << "every line is checked";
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

// The line and the file bounds, at their exact bytes (1022 bytes a line, its
// line feed not counted, as lspci reads it; 64 MiB in all), inside one read
// piece and across pieces.
TEST(PciIds, TheBoundsHoldToTheByte) {
    std::vector<PciIds> queries = {device(0x10ec, 0xc821)};
    const std::string realtek = "10ec  Realtek\n\tc821  RTL8821CE\n";
    const std::string classes = "C 02  Network controller\n";
    const std::string named = "Realtek RTL8821CE";
    // Where the long line starts: inside the first piece, so far before a
    // piece ends that almost all of it is carried into the next, just before
    // a piece ends, on its last byte, and at the start of the next.
    for (std::size_t at : {std::size_t{100}, pci_ids_piece - 1020, pci_ids_piece - 500, pci_ids_piece - 1, pci_ids_piece}) {
        const std::string before = realtek + padding(at - realtek.size());
        const std::string last = realtek + classes + padding(at - realtek.size() - classes.size());
        ASSERT_EQ(before.size(), at);
        const std::string too_long = "pci.ids:" + std::to_string(next_line(before)) + ": longer than 1022 bytes";
        for (std::size_t piece : {pci_ids_piece, std::size_t{100}}) {
            for (const std::string end : {"\n", "\r\n"}) {
                std::size_t longest = pci_ids_max_line - (end.size() - 1);  // a CR counts
                std::string where = std::to_string(at) + " in pieces of " + std::to_string(piece) +
                                    (end.size() > 1 ? ", CR LF" : "");
                EXPECT_EQ(describe(queries, before + comment(longest) + end + classes, piece)[0], named) << where;
                EXPECT_EQ(describe(queries, before + comment(longest + 1) + end + classes, piece)[0], too_long)
                    << where;
            }
            // As the last line, without a line feed.
            const std::string last_too_long =
                "pci.ids:" + std::to_string(next_line(last)) + ": longer than 1022 bytes";
            EXPECT_EQ(describe(queries, last + comment(pci_ids_max_line), piece)[0], named) << at;
            EXPECT_EQ(describe(queries, last + comment(pci_ids_max_line + 1), piece)[0], last_too_long) << at;
        }
    }
    // The whole file: exactly the most text, and one byte more.
    std::string text = realtek + classes;
    text += padding((std::size_t{64} << 20) - text.size());
    ASSERT_EQ(text.size(), 67108864u);
    EXPECT_EQ(describe(queries, text)[0], named);
    text += "\n";
    EXPECT_EQ(describe(queries, text)[0], "pci.ids: more than 64 MiB");
}

// A NUL byte refuses the file wherever it stands before a line feed: in a
// line, as the first byte of the file, of a read piece or of a 64-byte
// block; as the last byte, after the last line feed, it ends the last line,
// as lspci reads it.
TEST(PciIds, ANulByteBeforeALineFeedRefuses) {
    const std::string whole = std::string(database);
    const std::size_t lines = next_line(whole) - 1;
    for (std::size_t piece : {pci_ids_piece, std::size_t{64}, std::size_t{100}, std::size_t{7}}) {
        for (std::size_t at : {std::size_t{0}, std::size_t{20}, std::size_t{63}, std::size_t{64}, std::size_t{100},
                               std::size_t{128}, whole.size() - 1}) {
            for (Instructions isa : {Instructions::vector, Instructions::portable}) {
                std::string text = whole;
                text[at] = '\0';
                std::size_t line = std::min(next_line(text.substr(0, at)), lines);
                std::vector<std::string> expected{"pci.ids:" + std::to_string(line) + ": holds a NUL byte"};
                if (at == whole.size() - 1) expected = describe({device(0x10ec, 0xc821)}, whole);
                EXPECT_EQ(describe({device(0x10ec, 0xc821)}, text, piece, isa), expected)
                    << at << " in pieces of " << piece;
            }
        }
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
    EXPECT_EQ(describe({device(0x10ec, 0xc821)}, twice)[0], "pci.ids:320003: subsystem 1000 0000 of 10ec:c821 listed twice");
    EXPECT_EQ(describe({device(0x10ec, 0xc822)}, twice)[0], "pci.ids:320003: subsystem 1000 0000 of 10ec:c821 listed twice")
        << "needed or not";
}

// Out of the database's order, twins are still found, at the line that lists
// one again, and twice the lines cost about twice the time, not four times.
TEST(PciIds, SubsystemsInAnyOrderStayLinear) {
    auto block_of = [](std::uint32_t count) {
        std::string block = "10ec  Realtek\n\tc821  RTL8821CE\n";
        for (std::uint32_t n = 0; n < count; ++n) {
            auto i = static_cast<std::uint32_t>(std::uint64_t{n} * 40503 % count);  // each value once, out of order
            char line[32];
            std::snprintf(line, sizeof line, "\t\t%04x %04x  Board\n", i >> 16 | 0x1000, i & 0xffff);
            block += line;
        }
        return block + "C 02  Network controller\n";
    };
    const std::string half = block_of(160000), whole = block_of(320000);
    auto once = [](const std::string& text) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(describe({device(0x10ec, 0xc821, 0x1001, 0x0001)}, text)[0], "Realtek RTL8821CE (Board)");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double small = 1e9, large = 1e9;
    for (int round = 0; round < 5; ++round) {
        small = std::min(small, once(half));
        large = std::min(large, once(whole));
    }
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(large, 3 * small) << large << " s against " << small << " s";
#endif
    std::string twice = whole;
    std::size_t at = twice.find("\t\t1000 0007");
    twice.insert(twice.find('\n', at) + 1, "\t\t1000 0000  Again\n\t\t1000 0007  Again\n");
    EXPECT_EQ(describe({device(0x10ec, 0xc821)}, twice)[0],
              "pci.ids:" + std::to_string(next_line(twice.substr(0, twice.find("\t\t1000 0000  Again")))) +
                  ": subsystem 1000 0000 of 10ec:c821 listed twice");
}

struct FormatCase {
    const char* name;
    std::string text;
    std::string expected;  // for 10ec:c821, or the line that refuses the text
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
        {"invalid utf-8 in the needed vendor", "10ec  Real\xfftek\n\tc821  RTL8821CE\n" + classes, "pci.ids:1: name is not UTF-8"},
        {"invalid utf-8 in the needed device", "10ec  Realtek\n\tc821  RTL\xc3\n" + classes, "pci.ids:2: name is not UTF-8"},
        {"a lead byte for a continuation in the needed vendor", "10ec  Real\xc3\xc3tek\n\tc821  RTL8821CE\n" + classes,
         "pci.ids:1: name is not UTF-8"},
        {"a lead byte for a continuation in the needed device", "10ec  Realtek\n\tc821  RTL\xe2\x82\xe2\n" + classes,
         "pci.ids:2: name is not UTF-8"},
        {"a lead byte for a continuation in the needed subsystem",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0001  \xf0\x9d\xf0\x9e\n" + classes, "pci.ids:3: name is not UTF-8"},
        {"invalid utf-8 in the needed subsystem",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0001  \xed\xa0\x80\n" + classes, "pci.ids:3: name is not UTF-8"},
        {"invalid utf-8 elsewhere", "0001  A\xff\n\t0002  B\xc3\n" + realtek +
         "\tc822  C\xff\n\t\t17aa 0002  D\xff\n" + classes, "Realtek RTL8821CE"},
        {"valid utf-8 kept", "10ec  R\xc3\xa9" "altek\n\tc821  \xf0\x9d\x84\x9e\n" + classes,
         "R\xc3\xa9" "altek \xf0\x9d\x84\x9e"},
        {"a line of exactly the longest length", realtek + "# " + std::string(pci_ids_max_line - 2, 'x') + "\n" + classes,
         "Realtek RTL8821CE"},
        // Damage anywhere refuses the file, before or after the needed block.
        {"broken line after the block", realtek + "1af4  Red Hat\n\t\t\tbroken\n" + classes, "pci.ids:4: not an entry, a comment or a blank line"},
        {"three tabs before", "0001  A\n\t\t\t0001  broken\n" + whole, "pci.ids:2: not an entry, a comment or a blank line"},
        {"bad hex before", "0001  A\n\t00g1  broken\n" + whole, "pci.ids:2: not an entry, a comment or a blank line"},
        // Between an ID and its name, a blank or a tab, and any more.
        {"one blank after a vendor id", "0001 A\n" + whole, "Realtek RTL8821CE"},
        {"one blank after a device id", "10ec  Realtek\n\tc820 RTL\n\tc821  RTL8821CE\n" + classes, "Realtek RTL8821CE"},
        {"a tab after each id", "10ec\tRealtek\n\tc821\tRTL8821CE\n\t\t17aa 0001\tBoard\nC 02\tNetwork\n\t80\tOther\n",
         "Realtek RTL8821CE (Board)"},
        {"blanks and tabs after each id", "10ec \t Realtek\n\tc821\t \tRTL8821CE\n\t\t17aa 0001 \t  Board\n" + classes,
         "Realtek RTL8821CE (Board)"},
        {"a tab between a subsystem's ids", "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa\t0001  Board\n" + classes,
         "Realtek RTL8821CE (Board)"},
        {"two blanks between a subsystem's ids", "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa  0001  Board\n" + classes,
         "pci.ids:3: not an entry, a comment or a blank line"},
        {"a blank and a tab before a class name", realtek + "C 02 \tNetwork\n\t80\t Other\n\t\t00 \tprog-if\n",
         "Realtek RTL8821CE"},
        {"an id with no blank after it", "10ec  Realtek\n\tc821RTL8821CE\n" + classes,
         "pci.ids:2: not an entry, a comment or a blank line"},
        // One trailing blank or tab is no part of the line; a second is.
        {"two trailing blanks", "10ec  Realtek  \n\tc821  RTL8821CE\n" + classes, "Realtek  RTL8821CE"},
        {"a trailing blank before a CR", "10ec  Realtek \r\n\tc821  RTL8821CE\t\r\n" + classes, "Realtek RTL8821CE"},
        // A line ends at its first CR.
        {"a CR inside a name", "10ec  Real\rtek\n\tc821  RTL\r8821CE\n" + classes, "Real RTL"},
        {"a CR before a name", "10ec  \rRealtek\n\tc821  RTL8821CE\n" + classes, "pci.ids:1: not an entry, a comment or a blank line"},
        {"vendor line with an empty name", "0001  \n" + whole, "pci.ids:1: not an entry, a comment or a blank line"},
        {"device before any vendor", "\t0001  orphan\n" + whole, "pci.ids:1: device 0001 outside a vendor"},
        {"subsystem right after a vendor line", "0001  A\n\t\t0001 0002  orphan\n" + whole, "pci.ids:2: subsystem 0001 0002 outside a device"},
        {"subsystem right after the vendor line after a needed block",
         realtek + "\t\t17aa 0001  Board\n1af4  Red Hat\n\t\t17aa 0001  orphan\n" + classes,
         "pci.ids:5: subsystem 17aa 0001 outside a device"},
        {"broken inside the needed block", "10ec  Realtek\n\tc821  RTL8821CE\n\tbroken\n" + classes, "pci.ids:3: not an entry, a comment or a blank line"},
        {"lower-case letter at column 0", "x 01  not a block\n" + whole, "pci.ids:1: not an entry, a comment or a blank line"},
        {"generic subsystems of a two-digit vendor", "S 01  something\n\t01  whatever\n" + whole,
         "pci.ids:1: not an entry, a comment or a blank line"},
        // Blocks that the format keeps for later use are read past, with their lines.
        {"a reserved block before the classes",
         realtek + "X future use\n\tnested  line\n\t\tdeeper\n\t\t\tdeeper still\n\t\t17aa 0001  not a subsystem\n" +
             classes,
         "Realtek RTL8821CE"},
        {"a reserved block at the end", whole + "R 1\t\n\tnested\n", "Realtek RTL8821CE"},
        {"a reserved block of its letter and two blanks", whole + "Z  \n\tnested\n", "Realtek RTL8821CE"},
        {"a reserved block of its letter, a blank and a tab", whole + "Z \t\n\tnested\n", "Realtek RTL8821CE"},
        // The trailing blank goes first: a letter and one blank are no block.
        {"a letter and one blank after a vendor", "10ec  Realtek\nA \n\tc821  RTL8821CE\n" + classes,
         "pci.ids:2: not an entry, a comment or a blank line"},
        {"a letter and one blank after a vendor, CR LF", "10ec  Realtek\r\nA \r\n\tc821  RTL8821CE\r\n" + classes,
         "pci.ids:2: not an entry, a comment or a blank line"},
        {"a reserved block before the vendors", "A 1\n\t0001  x\n" + whole, "Realtek RTL8821CE"},
        {"a reserved block between vendors takes their lines",
         "10ec  Realtek\nQ 1\n\tc821  Not Realtek's\n\t\t17aa 0001  Not its board\n1af4  Red Hat\n" + classes,
         "Realtek Device c821"},
        {"comments and blank lines inside a reserved block", whole + "R 1\n# c\n\n\tnested\n", "Realtek RTL8821CE"},
        {"a vendor after a reserved block after the classes", whole + "R 1\n\tnested\n1af4  Red Hat\n",
         "pci.ids:7: vendor 1af4 after the device classes"},
        {"a NUL byte in a reserved block", realtek + std::string("X 1\n\tnul \0 here\n", 15) + classes,
         "pci.ids:4: holds a NUL byte"},
        {"a line too long in a reserved block", realtek + "X 1\n\t" + std::string(pci_ids_max_line, 'x') + "\n" + classes,
         "pci.ids:4: longer than 1022 bytes"},
        {"a lower-case letter opens no block", whole + "r 1\n", "pci.ids:5: not an entry, a comment or a blank line"},
        {"a letter without its blank opens no block", whole + "R\n", "pci.ids:5: not an entry, a comment or a blank line"},
        {"a capital and a tab opens no block", whole + "R\tx\n", "pci.ids:5: not an entry, a comment or a blank line"},
        // Generic subsystems: "S vvvv" of a vendor listed before, then "\tssss name".
        {"generic subsystems", realtek + "S 10ec\n\t0001  Generic\n\t\t# comment\n\tffff  Other\n" + classes,
         "Realtek RTL8821CE"},
        {"a generic subsystem names the subsystem", realtek + "17aa  Lenovo\nS 17aa\n\t0001  Generic board\n" + classes,
         "Realtek RTL8821CE (Generic board)"},
        {"the device's own subsystem before the generic one",
         realtek + "\t\t17aa 0001  Own board\n17aa  Lenovo\nS 17aa\n\t0001  Generic board\n" + classes,
         "Realtek RTL8821CE (Own board)"},
        {"generic subsystems before their vendor", "S 17aa\n\t0001  Generic board\n" + realtek + "17aa  Lenovo\n" + classes,
         "pci.ids:1: generic subsystems of vendor 17aa, not listed before them"},
        {"generic subsystems of a vendor not listed", realtek + "S 8086\n\t0001  Generic\n" + classes,
         "pci.ids:3: generic subsystems of vendor 8086, not listed before them"},
        {"a generic subsystem listed twice", realtek + "S 10ec\n\t0001  A\n\t0001  B\n" + classes,
         "pci.ids:5: generic subsystem 10ec 0001 listed twice"},
        {"a generic subsystem listed twice in two blocks", realtek + "S 10ec\n\t0001  A\nS 10ec\n\t0001  B\n" + classes,
         "pci.ids:6: generic subsystem 10ec 0001 listed twice"},
        {"generic subsystems with a name", realtek + "S 10ec  Realtek\n\t0001  Generic\n" + classes,
         "pci.ids:3: not an entry, a comment or a blank line"},
        {"generic subsystems at the end", whole + "S 10ec\n\t0001  Generic\n", "Realtek RTL8821CE"},
        {"a subsystem line among generic subsystems", realtek + "S 10ec\n\t\t0001 0002  Not generic\n" + classes,
         "pci.ids:4: not an entry, a comment or a blank line"},
        {"a subsystem line among generic subsystems after an unneeded device",
         "0001  A\n\t0002  B\nS 0001\n\t\t0001 0002  Not generic\n" + whole,
         "pci.ids:4: not an entry, a comment or a blank line"},
        {"a subclass line among generic subsystems", realtek + "S 10ec\n\t01  short\n" + classes,
         "pci.ids:4: not an entry, a comment or a blank line"},
        {"a generic subsystem without a name", realtek + "S 10ec\n\t0001  \n" + classes,
         "pci.ids:4: not an entry, a comment or a blank line"},
        {"generic subsystems of a three-digit vendor", realtek + "S 808\n" + classes,
         "pci.ids:3: not an entry, a comment or a blank line"},
        {"generic subsystems with one blank before the name", realtek + "S 10ec Intel\n" + classes,
         "pci.ids:3: not an entry, a comment or a blank line"},
        {"two carriage returns", realtek + "\r\r\n" + classes, "Realtek RTL8821CE"},
        {"merge marker", realtek + "<<<<<<< local\n" + classes, "pci.ids:3: not an entry, a comment or a blank line"},
        {"merge separator", realtek + "=======\n" + classes, "pci.ids:3: not an entry, a comment or a blank line"},
        {"device line that lost its tab", "10ec  Realtek\n0139  RTL-8139\n\tc821  RTL8821CE\n" + classes, "pci.ids:2: vendor 0139 out of order"},
        {"vendor listed twice", whole.substr(0, realtek.size()) + "10ec  Realtek again\n" + classes, "pci.ids:3: vendor 10ec listed twice"},
        {"vendors out of order", "1af4  Red Hat\n" + whole, "pci.ids:2: vendor 10ec out of order"},
        {"device listed twice in the needed block", "10ec  Realtek\n\tc821  A\n\tc821  B\n" + classes, "pci.ids:3: device 10ec:c821 listed twice"},
        {"device listed twice apart, out of order", "10ec  Realtek\n\tc822  X\n\tc821  A\n\tc820  Y\n\tc822  Z\n\tc821  B\n" + classes,
         "pci.ids:5: device 10ec:c822 listed twice"},
        {"devices out of order, none twice", "10ec  Realtek\n\tc822  X\n\tc821  RTL8821CE\n\tc820  Y\n" + classes,
         "Realtek RTL8821CE"},
        {"subsystems listed twice out of order: the first line that lists one again",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0003  A\n\t\t17aa 0001  B\n\t\t17aa 0002  C\n\t\t17aa 0002  D\n"
         "\t\t17aa 0001  E\n" + classes,
         "pci.ids:6: subsystem 17aa 0002 of 10ec:c821 listed twice"},
        {"subsystems listed twice out of order, the block ended by a device line",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0003  A\n\t\t17aa 0001  B\n\t\t17aa 0003  C\n\tc822  Next\n" + classes,
         "pci.ids:5: subsystem 17aa 0003 of 10ec:c821 listed twice"},
        {"subsystems listed twice out of order, the block ended by the classes",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0003  A\n\t\t17aa 0001  B\n\t\t17aa 0003  C\n" + classes,
         "pci.ids:5: subsystem 17aa 0003 of 10ec:c821 listed twice"},
        {"subsystems listed twice out of order, the block ended by a vendor line",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0003  A\n\t\t17aa 0001  B\n\t\t17aa 0003  C\n1af4  Red Hat\n" +
             classes,
         "pci.ids:5: subsystem 17aa 0003 of 10ec:c821 listed twice"},
        {"subsystem listed twice in a needed block",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0001  A\n\t\t17aa 0001  B\n" + classes, "pci.ids:4: subsystem 17aa 0001 of 10ec:c821 listed twice"},
        {"vendor 0000 first", "0000  Zero\n" + whole, "Realtek RTL8821CE"},
        {"the same ids under a vendor one bit away", "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0001  A\n"
         "90ec  Other\n\tc821  X\n\t\t17aa 0001  Y\n" + classes, "Realtek RTL8821CE (A)"},
        {"device ffff in the needed block", "10ec  Realtek\n\tc821  RTL8821CE\n\tffff  Last\n" + classes,
         "Realtek RTL8821CE"},
        // A twin anywhere refuses the file.
        {"device listed twice in another block", "0001  A\n\t0002  X\n\t0002  Y\n" + whole, "pci.ids:3: device 0001:0002 listed twice"},
        {"subsystem listed twice under another device",
         "10ec  Realtek\n\tc820  X\n\t\t17aa 0001  A\n\t\t17aa 0001  B\n\tc821  RTL8821CE\n" + classes,
         "pci.ids:4: subsystem 17aa 0001 of 10ec:c820 listed twice"},
        {"devices out of order and twice in another block", "0001  A\n\t0003  X\n\t0002  Y\n\t0003  Z\n" + whole,
         "pci.ids:4: device 0001:0003 listed twice"},
        {"subsystems out of order and twice under another device",
         "10ec  Realtek\n\tc820  X\n\t\t17aa 0002  A\n\t\t17aa 0001  B\n\t\t17aa 0002  C\n\tc821  RTL8821CE\n" + classes,
         "pci.ids:5: subsystem 17aa 0002 of 10ec:c820 listed twice"},
        {"devices and subsystems out of order in another block, none twice",
         "0001  A\n\t0003  X\n\t\t0001 0002  S\n\t\t0001 0001  T\n\t0002  Y\n" + whole, "Realtek RTL8821CE"},
        {"a twin out of order, then a bad line in its block",
         "0001  A\n\t0003  X\n\t0002  Y\n\t0003  Z\n\tbroken\n" + whole, "pci.ids:4: device 0001:0003 listed twice"},
        {"a subsystem twin out of order, then a bad line in its block",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0003  A\n\t\t17aa 0001  B\n\t\t17aa 0003  C\n\t\tbroken\n" + classes,
         "pci.ids:5: subsystem 17aa 0003 of 10ec:c821 listed twice"},
        // Names of two bytes or more, as a line is most often written, and in
        // blocks that no query needs: their order alone finds a twin.
        {"device listed twice in another block, the names long", "0001  Aa\n\t0002  Xx\n\t0002  Yy\n" + whole,
         "pci.ids:3: device 0001:0002 listed twice"},
        {"subsystem listed twice under another device, the names long",
         "10ec  Realtek\n\tc820  Xx\n\t\t17aa 0001  Aa\n\t\t17aa 0001  Bb\n\tc821  RTL8821CE\n" + classes,
         "pci.ids:4: subsystem 17aa 0001 of 10ec:c820 listed twice"},
        {"subsystem listed twice in another vendor's block, the names long",
         "0001  Aa\n\t0002  Xx\n\t\t1025 0001  Aa\n\t\t17aa 0001  Bb\n\t\t17aa 0001  Cc\n" + whole,
         "pci.ids:5: subsystem 17aa 0001 of 0001:0002 listed twice"},
        {"the same subsystem under two devices of another vendor, the names long",
         "0001  Aa\n\t0002  Xx\n\t\t17aa 0001  Aa\n\t0003  Yy\n\t\t17aa 0001  Bb\n" + whole, "Realtek RTL8821CE"},
        {"a subsystem after a vendor line in a file read again for a block out of order",
         "0001  Aa\n\t0003  Xx\n\t0002  Yy\n0002  Bb\n\t\t0001 0002  Orphan\n" + whole,
         "pci.ids:5: subsystem 0001 0002 outside a device"},
        {"a twin in order in a file read again for a block out of order",
         "0001  Aa\n\t0003  Xx\n\t0002  Yy\n0002  Bb\n\t0005  Xx\n\t0005  Yy\n" + whole,
         "pci.ids:6: device 0002:0005 listed twice"},
        {"two twins in one block out of order: the first line that lists one again",
         "0001  A\n\t0003  X\n\t0002  Y\n\t0002  Y\n\t0003  Z\n" + whole, "pci.ids:4: device 0001:0002 listed twice"},
        {"a class listed twice", whole + "C 02  Again\n", "pci.ids:5: class 02 listed twice"},
        {"a subclass listed twice", whole + "\t80  Again\n", "pci.ids:5: subclass 80 of class 02 listed twice"},
        {"the same subclass in two classes", whole + "C 03  Display\n\t80  Other\n", "Realtek RTL8821CE"},
        {"an interface listed twice", whole + "\t\t00  A\n\t\t00  B\n",
         "pci.ids:6: interface 00 of subclass 02 80 listed twice"},
        {"subsystem listed twice at the end of the needed block",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0002  A\n\t\t17aa 0002  B\n" + classes, "pci.ids:4: subsystem 17aa 0002 of 10ec:c821 listed twice"},
        {"subsystem listed twice before two class blocks",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0002  A\n\t\t17aa 0002  B\nC 02  Network\nC 03  Display\n", "pci.ids:4: subsystem 17aa 0002 of 10ec:c821 listed twice"},
        {"subsystem listed twice before the next vendor",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0002  A\n\t\t17aa 0002  B\n1af4  Red Hat\n" + classes, "pci.ids:4: subsystem 17aa 0002 of 10ec:c821 listed twice"},
        {"the same subsystem under two devices",
         "10ec  Realtek\n\tc821  RTL8821CE\n\t\t17aa 0002  A\n\tc822  X\n\t\t17aa 0002  B\n" + classes,
         "Realtek RTL8821CE"},
        {"vendor after the classes", whole + "1af4  Red Hat\n", "pci.ids:5: vendor 1af4 after the device classes"},
        {"interface before any subclass", realtek + "C 02  Network\n\t\t00  prog-if\n", "pci.ids:4: interface 00 outside a subclass"},
        {"interface after a class that opened no subclass",
         realtek + "C 02  Network\n\t80  Network controller\nC 03  Display\n\t\t00  VGA\n",
         "pci.ids:6: interface 00 outside a subclass"},
        {"interface straight after a vendor line", "10ec  Realtek\n\t\t00  prog-if\n" + classes,
         "pci.ids:2: interface 00 outside a subclass"},
        {"subclass inside a vendor block", "10ec  Realtek\n\t8e  Network\n\tc821  RTL8821CE\n" + classes,
         "pci.ids:2: subclass 8e outside the device classes"},
        {"subclass before any vendor", "\t80  Network\n" + whole, "pci.ids:1: subclass 80 outside the device classes"},
        {"device line inside the class list", whole + "\tc822  Other\n", "pci.ids:5: device c822 outside a vendor"},
        {"device line inside the class list after an unneeded block",
         realtek + "1af4  Red Hat\n\t1000  Virtio\nC 02  Network controller\n\t0280  Stray device\n",
         "pci.ids:6: device 0280 outside a vendor"},
        {"subsystem line inside the class list", realtek + "C 02  Network\n\t\t17aa 0001  Board\n",
         "pci.ids:4: subsystem 17aa 0001 outside a device"},
        {"a # after an id's blank is a name", "0001 # A\n" + whole, "Realtek RTL8821CE"},
        {"a # where an id stands is a comment", "\t# 0001  A\n" + whole, "Realtek RTL8821CE"},
        {"a # after a letter is no comment", realtek + "x # y\n" + classes,
         "pci.ids:3: not an entry, a comment or a blank line"},
        {"a comment after blanks and tabs", realtek + " \t # comment\n" + classes, "Realtek RTL8821CE"},
        {"truncated in the needed line", "10ec  Realtek\n\tc8", "pci.ids:2: not an entry, a comment or a blank line"},
        {"cut before the classes", realtek + "1af4  Red Hat\n", "pci.ids: ends before its list of device classes"},
        {"empty database", "", "pci.ids: ends before its list of device classes"},
        {"only classes", classes, "Device 10ec:c821"},
        {"nul byte in a name", std::string("10ec  Real\0tek\n\tc821  RTL8821CE\n", 32) + classes, "pci.ids:1: holds a NUL byte"},
        {"nul byte in a comment", std::string("# a\0b\n", 6) + whole, "pci.ids:1: holds a NUL byte"},
        {"a line one byte too long", realtek + "# " + std::string(pci_ids_max_line - 1, 'x') + "\n" + classes,
         "pci.ids:3: longer than 1022 bytes"},
        {"a line one byte too long that a CR cuts", realtek + "# \r" + std::string(pci_ids_max_line - 2, 'x') + "\n" + classes,
         "pci.ids:3: longer than 1022 bytes"},
        // A NUL byte after a line's CR, or in the last line, is read past as lspci does.
        {"a NUL byte after a CR", std::string("10ec  Realtek\r\0x\n\tc821  RTL8821CE\n", 34) + classes, "Realtek RTL8821CE"},
        {"a NUL byte in the last line", whole + std::string("# end\0", 6), "Realtek RTL8821CE"},
        {"a NUL byte ends the last line", realtek + std::string("C 02  Network\0 x", 16), "Realtek RTL8821CE"},
        {"a NUL byte before the last line feed", whole + std::string("# end\0\n", 7), "pci.ids:5: holds a NUL byte"},
    };
    for (const FormatCase& c : cases) {
        for (Instructions isa : {Instructions::vector, Instructions::portable}) {
            for (std::size_t piece : {pci_ids_piece, std::size_t{5}}) {
                EXPECT_EQ(describe({device(0x10ec, 0xc821, 0x17aa, 0x0001)}, c.text, piece, isa),
                          std::vector<std::string>{c.expected})
                    << c.name << " in pieces of " << piece;
            }
        }
    }
}

// The shortest lines of each shape, with and without a name, and with the one
// trailing blank, tab or CR that is no part of it; in a block that a query
// needs and in one that none does: the scan reads each as the reference does.
TEST(PciIds, TheShortestLinesOfEachShapeAsTheReferenceReadsThem) {
    const std::string shapes[] = {"\t\t17aa 0001  ", "\t0002  ", "0003  "};
    const std::string ends[] = {"", "x", " ", "\t", "\r", "x ", "x\t", "x\r", " x", "  ", "\t\t", " \r"};
    for (const std::string& shape : shapes) {
        for (const std::string& end : ends) {
            for (bool needed : {true, false}) {
                const std::string line = shape + end;
                // A vendor line stands first, then the block that holds the
                // line, after a device line that an unneeded block takes quickly.
                std::string text = shape[0] == '\t' ? "0002  A\n\t0001  Device\n" + line + "\n"
                                                    : "0001  A\n" + line + "\n\t0001  D\n";
                text += "C 02  Network controller\n";
                const std::uint16_t vendor = needed ? (shape[0] == '\t' ? 0x0002 : 0x0003) : 0x7777;
                const PciIds query = device(vendor, 0x0001, 0x17aa, 0x0001);
                bool expected = reference::lookup({{query.vendor, query.device, query.subvendor, query.subdevice}}, text)
                                    .has_value();
                for (Instructions way : {Instructions::vector, Instructions::portable}) {
                    std::vector<std::string> got = describe({query}, text, pci_ids_piece, way);
                    EXPECT_EQ(got[0].compare(0, 8, "pci.ids:") != 0, expected)
                        << "'" << line << "'" << (needed ? " needed: " : ": ") << got[0];
                }
            }
        }
    }
}

// Generic subsystems name the subsystems of any vendor, of the lowest ID to
// the highest, each under its own.
TEST(PciIds, GenericSubsystemsOfAnyVendorNameItsSubsystems) {
    for (std::uint16_t vendor : {0x0000, 0x0001, 0x7fff, 0x8000, 0x8086, 0xffff}) {
        const std::string id = utf8_from_utf16(hex4(vendor));
        const std::string own = id + "  Maker " + id + "\nS " + id + "\n\t0001  Generic of " + id + "\n";
        const std::string realtek = "10ec  Realtek\n\tc821  RTL8821CE\n";
        const std::string text = (vendor < 0x10ec ? own + realtek : realtek + own) + "C 02  Network controller\n";
        EXPECT_EQ(describe({device(0x10ec, 0xc821, vendor, 0x0001), device(0x10ec, 0xc821, vendor ^ 1, 0x0001)}, text),
                  (std::vector<std::string>{"Realtek RTL8821CE (Generic of " + id + ")", "Realtek RTL8821CE"}))
            << id;
    }
}

// A needed vendor's keys end where the next vendor's begin: a device that
// only the next one needs is not needed in this one's block.
TEST(PciIds, ADeviceNeededUnderTheNextVendorIsNotNeededHere) {
    const std::string text = "0001  A\n\t0003  Needed\n\t0005  Only A's\n0002  B\n\t0004  B's\nC 02  Network\n";
    EXPECT_EQ(describe({device(0x0001, 0x0003), device(0x0002, 0x0005)}, text),
              (std::vector<std::string>{"A Needed", "B Device 0005"}));
    EXPECT_EQ(describe({device(0x0002, 0x0005), device(0x0001, 0x0006)}, text),
              (std::vector<std::string>{"B Device 0005", "A Device 0006"}));
}

// Every byte value at every place before the name of each line shape, in a
// database whose lines a query needs and in one whose lines none does (which
// the scan takes by their shape alone): the scan, with either way of finding
// line ends, accepts or refuses it as the plain reference reading does.
TEST(PciIds, EveryByteAtEveryPlaceOfEveryShapeAsTheReferenceReadsIt) {
    // Each name has a blank as its line's 17th byte, which the shape test does not see.
    const std::string lines[] = {"10ec  Realtek Se c", "\tc821  RTL8821CE x", "\t\t17aa 0001  Bob x",
                                 "C 02  Network co t", "\t80  Network con r", "\t\t00  prog-ifxxx c"};
    // Each byte in the line's place, or put before it.
    for (std::size_t which = 0; which < std::size(lines); ++which) {
        for (std::size_t at = 0; at < 2 * (lines[which].size() - 1); ++at) {
            for (int byte = 1; byte < 256; ++byte) {
                if (byte == '\n' || (at % 2 == 1 && !std::strchr(" \t0xX", byte))) continue;
                std::string changed[std::size(lines)];
                std::copy(std::begin(lines), std::end(lines), changed);
                if (at % 2 == 0) {
                    changed[which][at / 2] = static_cast<char>(byte);
                } else {
                    changed[which].insert(at / 2, 1, static_cast<char>(byte));
                }
                std::string text;
                for (const std::string& line : changed) text += line + "\n";
                for (const PciIds& query : {device(0x10ec, 0xc821, 0x17aa, 0x0001), device(0x7777, 0x0001)}) {
                    bool expected =
                        reference::lookup({{query.vendor, query.device, query.subvendor, query.subdevice}}, text)
                            .has_value();
                    std::vector<std::string> vector = describe({query}, text, pci_ids_piece, Instructions::vector);
                    std::vector<std::string> plain = describe({query}, text, pci_ids_piece, Instructions::portable);
                    ASSERT_EQ(vector, plain) << which << ":" << at / 2 << " byte " << byte;
                    ASSERT_EQ(vector[0].compare(0, 8, "pci.ids:") != 0, expected)
                        << changed[which] << ": " << vector[0];
                }
            }
        }
    }
}

// Lines of the real database (pci.ids 2023.04.10), a vendor's among them
// that no query needs, and one subsystem that differs from the next only in
// its subvendor.
const std::vector<std::string> excerpt = {
    "# an excerpt",
    "10ec  Realtek Semiconductor Co., Ltd.",
    "\t0139  RTL-8139/8139C/8139C+ Ethernet Controller",
    "\t8168  RTL8111/8168/8411 PCI Express Gigabit Ethernet Controller",
    "\t\t1019 8168  RTL8111/8168 PCI Express Gigabit Ethernet controller",
    "\t\t1025 1094  Acer Aspire E5-575G",
    "\t\t10ec 8168  RTL8111/8168 PCI Express Gigabit Ethernet controller",
    "\tc821  RTL8821CE 802.11ac PCIe Wireless Network Adapter",
    "\tc822  RTL8822CE 802.11ac PCIe Wireless Network Adapter",
    "1af4  Red Hat, Inc.",
    "\t1000  Virtio network device",
    "\t\t01de fffb  Propolis Virtio network device",
    "\t1001  Virtio block device",
    "\t\t01de fffa  Propolis Virtio block device",
    "8086  Intel Corporation",
    "\t06f0  Comet Lake PCH CNVi WiFi",
    "\t\t1a56 02a4  Wireless-AC 9462 of another maker",
    "\t\t1a56 1651  Wi-Fi 6 AX1650s 160MHz (201D2W) [Killer]",
    "\t\t8086 0034  Wireless-AC 9560",
    "\t\t8086 02a4  Wireless-AC 9462",
    "\t06f9  Comet Lake PCH Thermal Controller",
    "C 02  Network controller",
    "\t00  Ethernet controller",
    "\t80  Network controller",
    "C 0c  Serial bus controller",
    "\t03  USB controller",
    "\t\t30  XHCI",
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The scan, 64 bytes at a time and byte by byte, in whole pieces and in small
// ones, against the plain reference reading: the same refusal from each way
// of the scan, or the same description of every query as the reference's
// names give.
void expect_the_readings_agree(const std::vector<PciIds>& queries, const std::string& text, const std::string& what) {
    std::vector<std::string> vector = describe(queries, text, pci_ids_piece, Instructions::vector);
    ASSERT_EQ(describe(queries, text, pci_ids_piece, Instructions::portable), vector) << what;
    ASSERT_EQ(describe(queries, text, 7, Instructions::vector), vector) << what;
    std::vector<reference::Query> plain;
    for (const PciIds& q : queries) plain.push_back({q.vendor, q.device, q.subvendor, q.subdevice});
    std::optional<std::vector<reference::Entry>> expected = reference::lookup(plain, text);
    bool refused = vector.size() == 1 && vector[0].compare(0, 8, "pci.ids:") == 0;
    ASSERT_EQ(refused, !expected.has_value()) << what << ": " << vector[0];
    if (refused) return;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const reference::Entry& e = (*expected)[i];
        PciNames names;
        names.vendor_listed = e.has_vendor;
        names.device_listed = e.has_device;
        names.subsystem_listed = e.has_subsystem;
        ASSERT_TRUE(utf16_from_utf8(e.vendor, names.vendor) && utf16_from_utf8(e.device, names.device) &&
                    utf16_from_utf8(e.subsystem, names.subsystem));
        ASSERT_EQ(vector[i], utf8_from_utf16(describe_pci_device(queries[i], names))) << what << ", query " << i;
    }
}

// Real lines, damaged one way at a time at every line, before and after the
// class line: gone, twice, a level deeper or higher, at the top or the end,
// cut short; and every byte at the end of each needed name and inside it.
TEST(PciIds, DamagedRealLinesReadAsTheReferenceReadsThem) {
    const std::vector<PciIds> queries = {
        device(0x10ec, 0x8168, 0x10ec, 0x8168), device(0x10ec, 0x8168, 0x1043, 0x8432), device(0x10ec, 0xc821),
        device(0x8086, 0x06f0, 0x8086, 0x02a4), device(0x8086, 0x06f0, 0x1a56, 0x02a4),
        device(0x8086, 0x06f0, 0x1a57, 0x02a4), device(0x7777, 0x0001)};
    expect_the_readings_agree(queries, joined(excerpt), "the excerpt");
    ASSERT_EQ(describe(queries, joined(excerpt))[4], "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462 of another maker)");
    for (std::size_t i = 1; i < excerpt.size(); ++i) {
        const std::string& line = excerpt[i];
        std::vector<std::pair<std::string, std::vector<std::string>>> damaged;
        auto with = [&](const char* how, auto change) {
            std::vector<std::string> lines = excerpt;
            change(lines);
            damaged.emplace_back(std::string(how) + ": line " + std::to_string(i + 1) + " '" + line + "'", lines);
        };
        with("gone", [&](auto& l) { l.erase(l.begin() + static_cast<std::ptrdiff_t>(i)); });
        with("twice", [&](auto& l) { l.insert(l.begin() + static_cast<std::ptrdiff_t>(i), line); });
        with("a tab more", [&](auto& l) { l[i] = "\t" + line; });
        with("a tab less", [&](auto& l) { l[i] = line[0] == '\t' ? line.substr(1) : line; });
        with("at the top", [&](auto& l) {
            l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
            l.insert(l.begin(), line);
        });
        with("at the end", [&](auto& l) {
            l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
            l.push_back(line);
        });
        for (std::size_t length = 0; length < std::min<std::size_t>(line.size(), 16); ++length) {
            with("cut", [&](auto& l) { l[i] = line.substr(0, length); });
        }
        for (const auto& [what, lines] : damaged) expect_the_readings_agree(queries, joined(lines), what);
        // Every byte in each needed name: at its end, where a trailing blank,
        // tab or CR goes, and inside it.
        bool needed = line.find("10ec") < 3 || line.find("8086") < 3 || line.find("8168") < 3 ||
                      line.find("c821") < 3 || line.find("06f0") < 3 || line.find("02a4") < 8;
        if (!needed) continue;
        std::size_t name_at = line.find("  ") + 2;
        for (int byte = 1; byte < 256; ++byte) {
            if (byte == '\n') continue;
            for (std::size_t at : {line.size(), name_at + (line.size() - name_at) / 2}) {
                std::vector<std::string> lines = excerpt;
                lines[i].insert(at, 1, static_cast<char>(byte));
                expect_the_readings_agree(queries, joined(lines),
                                          "byte " + std::to_string(byte) + " at " + std::to_string(at) + " of line " +
                                              std::to_string(i + 1));
            }
        }
    }
}

}  // namespace
