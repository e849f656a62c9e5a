// The line grammar of the PCI ID database: each shape told in full, and the
// quick way of telling the common ones, against plain readings of the bytes
// by the format's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pci_ids_grammar.h"
#include "reference_pci_ids.h"

namespace {

// A line's kind, IDs and name, read plainly by the format's words: tabs, an
// ID, one blank or tab, more of them, a name; a trailing blank or tab is no
// part of the line.
struct Plain {
    PciLineKind kind = PciLineKind::bad;
    reference::Id id = 0, second = 0;
    std::string name;
};
Plain plain_reading(std::string line) {
    if (!line.empty() && reference::is_white(line.back())) line.pop_back();
    std::size_t text = line.find_first_not_of(" \t");
    if (text == std::string::npos || line[text] == '#') return {PciLineKind::blank, 0, 0, {}};
    std::size_t tabs = line.find_first_not_of('\t');
    std::string rest = line.substr(tabs);
    auto id_then_name = [&](PciLineKind kind, std::size_t digits, std::size_t at = 0) -> Plain {
        reference::Id id = reference::hex_at(rest, at, digits);
        std::optional<std::string> name = reference::name_at(rest, at + digits);
        if (id < 0 || !name) return {};
        return {kind, id, 0, *name};
    };
    if (tabs == 0 && rest.size() >= 2 && rest[1] == ' ' && std::isupper(static_cast<unsigned char>(rest[0]))) {
        if (rest[0] == 'C') {
            Plain p = id_then_name(PciLineKind::device_class, 2, 2);
            p.name.clear();
            return p;
        }
        if (rest[0] != 'S') return {PciLineKind::reserved_block, 0, 0, {}};
        reference::Id id = reference::hex_at(rest, 2, 4);
        if (id < 0 || rest.size() != 6) return {};
        return {PciLineKind::generic_subsystems, id, 0, {}};
    }
    if (tabs == 0) return id_then_name(PciLineKind::vendor, 4);
    if (tabs == 1) {
        Plain p = id_then_name(PciLineKind::device, 4);
        if (p.kind == PciLineKind::bad) p = id_then_name(PciLineKind::subclass, 2), p.name.clear();
        return p;
    }
    if (tabs == 2) {
        reference::Id subvendor = reference::hex_at(rest, 0, 4);
        if (subvendor >= 0 && rest.size() > 4 && reference::is_white(rest[4])) {
            Plain p = id_then_name(PciLineKind::subsystem, 4, 5);
            return p.kind == PciLineKind::bad ? p : Plain{p.kind, subvendor, p.id, p.name};
        }
        Plain p = id_then_name(PciLineKind::interface, 2);
        p.name.clear();
        return p;
    }
    return {};
}

// The reading of the grammar, against the plain one.
void expect_read_plainly(const std::string& line) {
    PciLine got = classify_pci_ids_line(line);
    Plain want = plain_reading(line);
    ASSERT_EQ(got.kind, want.kind) << "'" << line << "'";
    if (want.kind == PciLineKind::bad || want.kind == PciLineKind::blank || want.kind == PciLineKind::reserved_block) {
        return;
    }
    EXPECT_EQ(got.id, want.id) << "'" << line << "'";
    EXPECT_EQ(got.subdevice, want.second) << "'" << line << "'";
    EXPECT_EQ(std::string(got.name), want.name) << "'" << line << "'";
}

// Each line shape, read whole, and changed at every byte before its name's
// end and with every byte put there: each reads as the plain reading does,
// its kind, its IDs and its name.
TEST(PciIdsGrammar, EveryByteAtEveryPlaceOfEveryLineShape) {
    const std::string shapes[] = {
        "8a0F  Vendor name", "\tB1c9  Device name", "\t\t17aA 2d9F  Subsystem name", "C 0d  Class name",
        "\t8E  Subclass name", "\t\tf1  Interface name", "S 8086", "X reserved", "# comment"};
    for (const std::string& shape : shapes) {
        expect_read_plainly(shape);
        for (std::size_t length = 0; length <= shape.size(); ++length) expect_read_plainly(shape.substr(0, length));
        for (std::size_t at = 0; at <= std::min<std::size_t>(shape.size(), 16); ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string changed = shape, put = shape;
                if (at < shape.size()) changed[at] = static_cast<char>(byte);
                put.insert(at, 1, static_cast<char>(byte));
                expect_read_plainly(changed);
                expect_read_plainly(put);
                expect_read_plainly(put + " ");
                expect_read_plainly(put + "\t\t");
            }
        }
    }
    EXPECT_EQ(classify_pci_ids_line("").kind, PciLineKind::blank);
    EXPECT_EQ(classify_pci_ids_line(" \t ").kind, PciLineKind::blank);
    EXPECT_EQ(classify_pci_ids_line("\t\t# 1234 5678  commented").kind, PciLineKind::blank);
    EXPECT_EQ(classify_pci_ids_line("A ").kind, PciLineKind::bad) << "its trailing blank goes first";
    EXPECT_EQ(classify_pci_ids_line("A  ").kind, PciLineKind::reserved_block);
    EXPECT_EQ(classify_pci_ids_line("Q \t").kind, PciLineKind::reserved_block);
    EXPECT_EQ(classify_pci_ids_line("C  02  Two blanks").kind, PciLineKind::bad) << "a class is no block";
    EXPECT_EQ(classify_pci_ids_line("S 8086 ").kind, PciLineKind::generic_subsystems);
    EXPECT_EQ(classify_pci_ids_line("S 8086  Intel").kind, PciLineKind::bad);
    EXPECT_EQ(classify_pci_ids_line("8086  name  ").name, "name ") << "only one trailing blank goes";
    EXPECT_EQ(classify_pci_ids_line("\t\t\t0001  three tabs").kind, PciLineKind::bad);
}

// The classes of 16 bytes, each byte value at each place, 64 bytes at a time
// with SSE2 and portably, as a plain reading of each byte gives them, in the
// bits that any quick shape looks at.
TEST(PciIdsGrammar, ByteClassesAreTheBytesHexDigitsBlanksAndTabs) {
    std::uint64_t looked_at = 0;
    for (const LineShape& shape : {vendor_line, device_line, subsystem_line}) {
        looked_at |= classes_of(shape) | not_classes_of(shape);
    }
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
            EXPECT_EQ(byte_classes<Instructions::vector>(bytes) & looked_at, expected & looked_at)
                << "byte " << byte << " at " << at;
            EXPECT_EQ(byte_classes<Instructions::portable>(bytes) & looked_at, expected & looked_at)
                << "byte " << byte << " at " << at;
        }
    }
}

// The quick way tells the vendor, device and subsystem lines written in the
// database's own way, two blanks before the name, with two bytes of name or
// more, whatever comes after, as the full reading does; and takes no line
// that the full reading refuses or reads otherwise.
TEST(PciIdsGrammar, QuickShapesAreTheFullShapesInTheDatabasesOwnWay) {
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
    // The full reading's kind, with blanks, not tabs, between the IDs and
    // the name, and the name where the quick way puts it.
    auto read_so = [](const std::string& line, const Shape& s) {
        PciLine full = classify_pci_ids_line(line);
        bool blanks = line.size() > s.shape.name && line[s.shape.name - 2] == ' ' && line[s.shape.name - 1] == ' ' &&
                      (s.shape.second == 0 || line[s.shape.id + s.shape.digits] == ' ');
        return full.kind == s.kind && blanks && full.name.data() == line.data() + s.shape.name;
    };
    for (const Shape& s : shapes) {
        for (std::size_t length = 0; length <= s.line.size(); ++length) {
            for (char last : {'x', ' ', '\t'}) {
                std::string line = s.line.substr(0, length);
                if (!line.empty()) line.back() = length > s.shape.name ? last : line.back();
                std::string bytes = line + std::string(16, ' ');
                bool quick = quick_shape(byte_classes<target_instructions>(bytes.data()), line.size(), s.shape);
                EXPECT_EQ(quick, read_so(line, s) && line.size() > s.shape.name + 1) << "'" << line << "'";
            }
        }
        // Any byte before the name, or as its first, that changes the line
        // changes it for both.
        for (std::size_t at = 0; at <= s.shape.name; ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string line = s.line;
                line[at] = static_cast<char>(byte);
                std::string bytes = line + std::string(16, ' ');
                bool quick = quick_shape(byte_classes<target_instructions>(bytes.data()), line.size(), s.shape);
                EXPECT_EQ(quick, read_so(line, s)) << "'" << line << "'";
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
