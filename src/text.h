// Text helpers of the core and the platforms: hex digits read and written,
// decimal numbers, and UTF-8 to UTF-16 and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text_detail {
struct HexTable {
    signed char value[256];
    constexpr HexTable() : value{} {
        for (int c = 0; c < 256; ++c) value[c] = -1;
        for (int d = 0; d < 10; ++d) value['0' + d] = static_cast<signed char>(d);
        for (int d = 0; d < 6; ++d) {
            value['a' + d] = static_cast<signed char>(10 + d);
            value['A' + d] = static_cast<signed char>(10 + d);
        }
    }
};
inline constexpr HexTable hex_table{};
}  // namespace text_detail

// The value of a hex digit in either case, or -1.
inline int hex_digit(char c) { return text_detail::hex_table.value[static_cast<unsigned char>(c)]; }
inline int hex_digit(char16_t c) { return c < 256 ? text_detail::hex_table.value[c] : -1; }

// The whole of `digits` as a hex number of at most eight digits; false when
// it is empty, longer, or holds anything but hex digits.
template <typename Char>
bool read_hex(std::basic_string_view<Char> digits, std::uint32_t& value) {
    if (digits.empty() || digits.size() > 8) return false;
    value = 0;
    for (Char c : digits) {
        int d = hex_digit(c);
        if (d < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

// Four hex digits, in lower case as lspci writes IDs, or in upper case as Windows does.
std::u16string hex4(std::uint16_t value);
std::u16string hex4_upper(std::uint16_t value);
// Two hex digits, in lower case.
std::u16string hex2(std::uint8_t value);

std::u16string decimal(std::uint64_t value);

// Bytes such as a file's path, to show: printable ASCII as it is, every other
// byte and the backslash as \xNN, so that no name can put control characters
// into the trace, nor a text that reads as one shown so.
std::u16string printable(std::string_view bytes);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);

// False, with `out` unspecified, when `text` is not valid UTF-8: an overlong
// form, a surrogate, a value past U+10FFFF, a stray or missing continuation byte.
bool utf16_from_utf8(std::string_view text, std::u16string& out);
