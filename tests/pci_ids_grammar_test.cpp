// The line grammar of the PCI ID database: each shape told in full, and the
// quick way of telling the common ones, against plain readings of the bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include "pci_ids_grammar.h"

namespace {

// '0' in place of a hex digit breaks nothing.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Each line shape, read whole, and broken at every byte before its name: a
// wrong character there makes it no line of that shape.
TEST(PciIdsGrammar, EveryPositionOfEveryLineShape) {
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

// The classes of 16 bytes, each byte value at each place, 64 bytes at a time
// with SSE2 and portably, as a plain reading of each byte gives them, in the
// bits that any quick shape looks at.
TEST(PciIdsGrammar, ByteClassesAreTheBytesHexDigitsBlanksAndTabs) {
    const std::uint64_t looked_at =
        classes_of(vendor_line) | classes_of(device_line) | classes_of(subsystem_line);
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at = 0; at < 16; ++at) {
            char bytes[16 + 64];
            std::memset(bytes, 'x', sizeof bytes);
            bytes[at] = static_cast<char>(byte);
            std::uint64_t expected = 0;
            for (std::size_t i = 0; i < 16; ++i) {
                auto c = static_cast<unsigned char>(bytes[i]);
                expected |= std::uint64_t{std::isxdigit(c) != 0} << i | std::uint64_t{c == ' '} << (16 + i) |
                            std::uint64_t{c == '\t'} << (32 + i);
            }
            EXPECT_EQ(byte_classes<LineEnds::vector>(bytes) & looked_at, expected & looked_at)
                << "byte " << byte << " at " << at;
            EXPECT_EQ(byte_classes<LineEnds::plain>(bytes) & looked_at, expected & looked_at)
                << "byte " << byte << " at " << at;
        }
    }
}

// The quick way tells the vendor, device and subsystem lines that have two
// bytes of name or more, whatever comes after, as the full reading does; and
// takes no line that the full reading refuses.
TEST(PciIdsGrammar, QuickShapesAreTheFullShapesWithANameOfTwoBytes) {
    struct Shape {
        const LineShape& shape;
        PciLineKind kind;
        std::string line;
    };
    const Shape shapes[] = {
        {vendor_line, PciLineKind::vendor, "8a0F  Vendor name"},
        {device_line, PciLineKind::device, "\tB1c9  Device name"},
        {subsystem_line, PciLineKind::subsystem, "\t\t17aA 2d9F  Subsystem name"},
    };
    for (const Shape& s : shapes) {
        for (std::size_t length = 0; length <= s.line.size(); ++length) {
            for (char last : {'x', ' ', '\t', '\r'}) {
                std::string line = s.line.substr(0, length);
                if (!line.empty()) line.back() = length > s.shape.name ? last : line.back();
                std::string bytes = line + std::string(16, ' ');
                bool quick = quick_shape(byte_classes<line_ends>(bytes.data()), line.size(), s.shape);
                bool full = classify_pci_ids_line(line).kind == s.kind;
                EXPECT_EQ(quick, full && line.size() > s.shape.name + 1) << "'" << line << "'";
            }
        }
        // Any byte before the name that breaks the shape breaks it for both.
        for (std::size_t at = 0; at < s.shape.name; ++at) {
            for (int byte = 1; byte < 256; ++byte) {
                std::string line = s.line;
                line[at] = static_cast<char>(byte);
                std::string bytes = line + std::string(16, ' ');
                bool quick = quick_shape(byte_classes<line_ends>(bytes.data()), line.size(), s.shape);
                EXPECT_TRUE(!quick || classify_pci_ids_line(line).kind == s.kind) << "'" << line << "'";
                EXPECT_EQ(quick, classify_pci_ids_line(line).kind == s.kind) << "'" << line << "'";
            }
        }
    }
}

// A line is told from its own bytes alone: each shape and each of its
// beginnings, and lines of one byte of every value, each in a buffer of its
// exact size, so that a read past its end would be caught.
TEST(PciIdsGrammar, ALineIsToldFromItsOwnBytes) {
    std::vector<std::string> lines = {"8a0F  Vendor name", "\tB1c9  Device name", "\t\t17aA 2d9F  Subsystem name",
                                      "C 0d  Class name",  "\t8E  Subclass name", "\t\tf1  Interface name",
                                      "S 8086  Generic",   "S 8086",               "X reserved"};
    for (std::size_t count = lines.size(), i = 0; i < count; ++i) {
        for (std::size_t length = 0; length < lines[i].size(); ++length) lines.push_back(lines[i].substr(0, length));
    }
    for (int byte = 1; byte < 256; ++byte) lines.emplace_back(1, static_cast<char>(byte));
    for (const std::string& line : lines) {
        std::unique_ptr<char[]> exact(new char[line.size()]);
        std::memcpy(exact.get(), line.data(), line.size());
        EXPECT_EQ(classify_pci_ids_line({exact.get(), line.size()}).kind, classify_pci_ids_line(line).kind) << line;
    }
    EXPECT_EQ(classify_pci_ids_line("R").kind, PciLineKind::bad) << "a letter without its blank opens no block";
}

}  // namespace
