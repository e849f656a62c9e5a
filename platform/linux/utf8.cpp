/*
 * Decodes one sequence at a time: the lead byte gives the length, continuation bytes add six bits
 * each, and the value is checked before it is stored.
 */
#include "utf8.h"

bool utf16_from_utf8(std::string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // 0xc0 and 0xc1 could only start overlong forms, so they get length 0.
        std::size_t length = b < 0x80 ? 1 : b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3
                           : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1f : length == 3 ? b & 0x0f : b & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            unsigned char cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xc0) != 0x80) return false;
            c = c << 6 | (cont & 0x3f);
        }
        if ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
            (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) {
            return false;
        }
        // U+1F600 leaves 0xF600 after the subtraction, giving the pair 0xD83D, 0xDE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return true;
}
