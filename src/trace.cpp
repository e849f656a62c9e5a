#include "trace.h"

#include <cstdio>

bool verbose_mode = false;

namespace {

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

bool is_high_surrogate(char16_t u) { return u >= 0xd800 && u <= 0xdbff; }
bool is_low_surrogate(char16_t u) { return u >= 0xdc00 && u <= 0xdfff; }

}  // namespace

std::string utf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (is_high_surrogate(u) && i + 1 < text.size() &&
            is_low_surrogate(text[i + 1])) {
            char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) +
                         (char32_t(text[i + 1]) - 0xdc00);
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

std::u16string decimal(std::uint32_t value) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

void trace(std::u16string_view format,
           std::initializer_list<std::u16string_view> args) {
    std::u16string line;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() &&
            (format[i + 1] == u's' || format[i + 1] == u'd') && next != args.end()) {
            line += *next++;
            ++i;
        } else {
            line += format[i];
        }
    }
    std::string bytes = utf8_from_utf16(line);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void write_verdict(bool result) { std::fputc(result ? '1' : '0', stdout); }
