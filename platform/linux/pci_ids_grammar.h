// The PCI ID database's line grammar, as lspci reads it: where each kind of
// line has its tabs, its IDs and its name, told in full or, for the kinds
// that make most of the file, at once from the classes of a line's first 16
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "instructions.h"
#include "text.h"

// What one line is, by its shape alone, as lspci tells it. Vendors "vvvv
// name", devices "\tdddd name", subsystems "\t\tssss dddd name"; in the list
// of device classes "C cc name", "\tss name" and "\t\tpp name". An ID is
// followed by one blank or tab, and a name by any more; a name has at least
// one character, and may not start with a blank or tab. The format keeps the
// other blocks for later use: a line of a capital letter and a blank opens
// one, "S vvvv" one of generic subsystems, whose lines have the device's
// shape. Blank lines and comments are `blank`; anything else is `bad`.
enum class PciLineKind {
    blank,
    vendor,
    device,
    subsystem,
    device_class,
    subclass,
    interface,
    reserved_block,
    generic_subsystems,
    bad
};

struct PciLine {
    PciLineKind kind = PciLineKind::bad;
    std::uint16_t id = 0;         // vendor, device, subvendor, class, subclass or interface
    std::uint16_t subdevice = 0;  // of a subsystem line
    std::string_view name;        // of a vendor, device or subsystem line
};

// The places of a kind of line: it starts with `tabs` tabs, has an ID of
// `digits` hex digits at `id` (a subsystem a second one at `second`, after a
// blank or tab), then a blank or tab. `name` is where the name starts in the
// database's own way of writing the line, after two blanks, as almost every
// line is written.
struct LineShape {
    std::size_t tabs, id, digits, second, name;
};
inline constexpr LineShape vendor_line = {0, 0, 4, 0, 6};      // "vvvv  name"
inline constexpr LineShape device_line = {1, 1, 4, 0, 7};      // "\tdddd  name"
inline constexpr LineShape subsystem_line = {2, 2, 4, 7, 13};  // "\t\tssss dddd  name": subvendor, subdevice
inline constexpr LineShape class_line = {0, 2, 2, 0, 6};       // "C cc  name"
inline constexpr LineShape subclass_line = {1, 1, 2, 0, 5};    // "\tss  name"
inline constexpr LineShape interface_line = {2, 2, 2, 0, 6};   // "\t\tpp  name"

// A blank or a tab: what stands between an ID and a name.
inline bool blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// The ID of `digits` (4 or 2) hex digits at `p` as a number, or a negative
// one: a digit that is none is -1, and shifted left it stays negative, so
// does the whole.
inline int hex_at(const char* p, std::size_t digits) {
    int high = hex_digit(p[0]) * 16 | hex_digit(p[1]);
    return digits == 4 ? high * 256 | hex_digit(p[2]) * 16 | hex_digit(p[3]) : high;
}

// The four hex digits at `p` as a number that sorts as their values do and is
// the same only for the same value, told without a branch: letters of either
// case alike, digits before letters.
inline std::uint64_t id_order(const char* p) {
    std::uint32_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return __builtin_bswap32(bytes) | 0x20202020u;
}

// A line as the reader gives it, without its line feed and from its first CR
// on; one trailing blank or tab is no part of it.
PciLine classify_pci_ids_line(std::string_view line);

// Which of the 16 bytes at `p` are hex digits (bits 0 to 15), blanks (16 to
// 31) and tabs (32 to 47).
template <Instructions isa>
inline std::uint64_t byte_classes(const char* p) {
#ifdef __SSE2__
    if constexpr (isa == Instructions::vector) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A byte is in [low, low + n) when byte - low + 0x80, as a signed byte,
        // is below n - 128: one add and one compare a range. Setting bit 5
        // turns 'A'-'F' into 'a'-'f', for the letters only: it would make
        // digits of control bytes too.
        __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - '0'))),
                                       _mm_set1_epi8(static_cast<char>(10 - 128)));
        __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
        __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(lower, _mm_set1_epi8(static_cast<char>(0x80 - 'a'))),
                                        _mm_set1_epi8(static_cast<char>(6 - 128)));
        auto bits = [](__m128i m) { return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))}; };
        return bits(_mm_or_si128(digit, letter)) | bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))) << 16 |
               bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))) << 32;
    }
#endif
    struct Classes {
        std::uint64_t of[256];
        constexpr Classes() : of{} {
            for (int c = 0; c < 256; ++c) of[c] = std::uint64_t{c == ' '} << 16 | std::uint64_t{c == '\t'} << 32;
            for (int c : {'0', 'a', 'A'}) {
                for (int d = 0; d < (c == '0' ? 10 : 6); ++d) of[c + d] = 1;
            }
        }
    };
    static constexpr Classes classes{};
    // No quick shape has anything past its name's first byte to tell.
    std::uint64_t bits = 0;
    for (unsigned i = 0; i <= subsystem_line.name; ++i) bits |= classes.of[static_cast<unsigned char>(p[i])] << i;
    return bits;
}

// Where a shape has its hex digits, blanks and tabs, as those bits, written
// in the database's own way.
constexpr std::uint64_t classes_of(const LineShape& shape) {
    std::uint64_t id = (std::uint64_t{1} << shape.digits) - 1;
    std::uint64_t hex = id << shape.id | (shape.second != 0 ? id << shape.second : 0);
    std::uint64_t blanks =
        std::uint64_t{3} << (shape.name - 2) | (shape.second != 0 ? std::uint64_t{1} << (shape.id + shape.digits) : 0);
    return hex | blanks << 16 | ((std::uint64_t{1} << shape.tabs) - 1) << 32;
}

// The bits that must be clear: a name's first byte is no blank or tab.
constexpr std::uint64_t not_classes_of(const LineShape& shape) {
    return std::uint64_t{1} << (16 + shape.name) | std::uint64_t{1} << (32 + shape.name);
}

// Whether a line of `length` bytes whose first 16 have `classes` is of
// `shape`, written in the database's own way, with two bytes of name or
// more: its last may be a trailing blank or tab, and so a line with less is
// told in full.
constexpr bool quick_shape(std::uint64_t classes, std::size_t length, const LineShape& shape) {
    return ((classes & (classes_of(shape) | not_classes_of(shape))) == classes_of(shape)) & (length > shape.name + 1);
}
