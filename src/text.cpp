// Text helpers: hex digits written, decimal numbers, bytes made printable,
// and UTF-8 to UTF-16 and back.
#include "text.h"

namespace {

// The lead byte carries the length and the top bits, each byte after it six more: U+00E9 gives C3
// A9. Surrogates and values past U+10FFFF are not caught here, so the caller must keep them out.
void append_code_point(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// Takes 32 bits because utf16_from_utf8 tests whole code points with it: cut to 16 bits, U+1D800
// would look like D800 and be refused.
bool is_high_surrogate(char32_t u) { return u >= 0xd800 && u <= 0xdbff; }
bool is_low_surrogate(char32_t u) { return u >= 0xdc00 && u <= 0xdfff; }

std::u16string hex4_of(std::uint16_t value, const char16_t* digits) {
    std::u16string text(4, u'0');
    for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) {
        text[static_cast<std::size_t>(i)] = digits[value & 0xf];
    }
    return text;
}

}  // namespace

std::u16string hex4(std::uint16_t value) { return hex4_of(value, u"0123456789abcdef"); }
std::u16string hex4_upper(std::uint16_t value) { return hex4_of(value, u"0123456789ABCDEF"); }

// hex4 pads to four digits and a byte's upper two are zeros, so 0x0a goes from 000a to 0a.
std::u16string hex2(std::uint8_t value) { return hex4(value).substr(2); }

std::u16string decimal(std::uint64_t value) {
    std::u16string digits;
    // The test comes after the digit, so that 0 gives "0" and not an empty text.
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

std::u16string printable(std::string_view bytes) {
    std::u16string text;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && b != '\\') {
            text += static_cast<char16_t>(b);
        } else {
            text += u"\\x";
            text += hex2(b);
        }
    }
    return text;
}

std::string utf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (is_high_surrogate(u) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // Each half holds ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is
            // U+1F600.
            char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(text[i + 1]) - 0xdc00);
            append_code_point(out, c);
            ++i;
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            append_code_point(out, 0xfffd);
        } else {
            append_code_point(out, u);
        }
    }
    return out;
}

bool utf16_from_utf8(std::string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes, and F5 and
        // up would pass U+10FFFF: these get length 0 and are refused.
        std::size_t length = b < 0x80                 ? 1
                             : b >= 0xc2 && b <= 0xdf ? 2
                             : b >= 0xe0 && b <= 0xef ? 3
                             : b >= 0xf0 && b <= 0xf4 ? 4
                                                      : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1f : length == 3 ? b & 0x0f : b & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            unsigned char cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xc0) != 0x80) return false;
            c = c << 6 | (cont & 0x3f);
        }
        // A two-byte form needs no test here, as its lowest lead, C2, already starts at 0x80. E0
        // 80 80 decodes to 0 and F4 90 80 80 to 0x110000, and both are refused.
        if ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
            (is_high_surrogate(c) || is_low_surrogate(c)) || c > 0x10ffff) {
            return false;
        }
        if (c >= 0x10000) {
            // The reverse of the pairing in utf8_from_utf16: U+1F600 leaves 0xF600, whose upper
            // ten bits give D83D and lower ten DE00.
            out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return true;
}
