/*
 * Builds the trace lines and the verdict digit as UTF-16 and sends both through write_text, the
 * single way out. On Windows write_text first asks whether standard output is a console and, if
 * so, hands it the UTF-16 units; otherwise the text is turned into UTF-8 and goes to stdout. The
 * number and ID helpers return text for callers to pass as arguments of trace, which takes no
 * numbers itself. The verbose flag is defined here but not tested, so callers decide whether to
 * trace.
 */
#include "trace.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

bool verbose_mode = false;

namespace {

#ifdef _WIN32
// A console reads its bytes in its own code page, which is not UTF-8: to one,
// text goes as UTF-16 through WriteConsoleW. Files and pipes get the bytes.
HANDLE console_output() {
    // Looked up at the first write and kept for the run. GetConsoleMode fails on a file or a pipe,
    // so redirected output gives nullptr and write_text falls through to the bytes.
    static HANDLE console = [] {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        return out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) ? out : nullptr;
    }();
    return console;
}

// Line ends as the text mode writes them; a failed write is ignored, as for bytes.
void write_console(HANDLE console, std::u16string_view text) {
    std::u16string units;
    for (char16_t u : text) {
        if (u == u'\n') units += u'\r';
        units += u;
    }
    const wchar_t* p = reinterpret_cast<const wchar_t*>(units.data());
    // WriteConsoleW may take fewer units than offered, so the pointer and the count move on by
    // what it took. A call that takes none ends the loop, which would otherwise never finish.
    for (DWORD left = static_cast<DWORD>(units.size()), written = 0; left > 0; p += written, left -= written) {
        if (!WriteConsoleW(console, p, left, &written, nullptr) || written == 0) return;
    }
}
#endif

// Everything the program writes goes through here, in order.
void write_text(std::u16string_view text) {
#ifdef _WIN32
    if (HANDLE console = console_output()) {
        write_console(console, text);
        return;
    }
#endif
    std::string bytes = utf8_from_utf16(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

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
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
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

std::u16string hex4(std::uint16_t value, bool upper_case) {
    const char16_t* digits = upper_case ? u"0123456789ABCDEF" : u"0123456789abcdef";
    std::u16string text(4, u'0');
    for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) {
        text[static_cast<std::size_t>(i)] = digits[value & 0xf];
    }
    return text;
}

std::u16string hardware_id_text(const PciIds& ids) {
    std::u16string text = u"PCI\\VEN_" + hex4(ids.vendor, true) + u"&DEV_" + hex4(ids.device, true);
    // The subdevice comes before the subvendor: 304A and 1A3B give SUBSYS_304A1A3B.
    if (ids.has_subsystem) text += u"&SUBSYS_" + hex4(ids.subdevice, true) + hex4(ids.subvendor, true);
    return text;
}

void trace(std::u16string_view format,
           std::initializer_list<std::u16string_view> args) {
    std::u16string line;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Arguments go in as they are and are not scanned again, so a "%s" inside a device name
        // stays text. Once the arguments run out, a placeholder is copied literally, and arguments
        // left over are dropped.
        if (format[i] == u'%' && i + 1 < format.size() &&
            (format[i + 1] == u's' || format[i + 1] == u'd') && next != args.end()) {
            line += *next++;
            ++i;
        } else {
            line += format[i];
        }
    }
    write_text(line);
}

void write_verdict(bool result) { write_text(result ? u"1" : u"0"); }
