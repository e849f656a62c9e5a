// Standard output on Windows. A console reads its bytes in its own code page,
// which is not UTF-8: to one, text goes as UTF-16 through WriteConsoleW, its
// line feeds as the text mode writes them. Files and pipes get UTF-8 bytes
// through the one narrow stream, whose text mode adds the carriage returns.
#include <windows.h>

#include <cstdio>

#include "console_text.h"
#include "output.h"
#include "text.h"

namespace {

HANDLE console;  // standard output, where it is a console

// A failed write is ignored, as for bytes.
void write_console(HANDLE console, std::u16string_view text) {
    std::u16string units = console_text(text);
    const wchar_t* p = reinterpret_cast<const wchar_t*>(units.data());
    for (DWORD left = static_cast<DWORD>(units.size()), written = 0; left > 0; p += written, left -= written) {
        if (!WriteConsoleW(console, p, left, &written, nullptr) || written == 0) return;
    }
}

}  // namespace

std::u16string console_text(std::u16string_view text) {
    std::u16string units;
    for (char16_t u : text) {
        if (u == u'\n') units += u'\r';
        units += u;
    }
    return units;
}

void set_up_standard_output() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    console = out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) ? out : nullptr;
}

void write_standard_output(std::u16string_view text) {
    if (console != nullptr) {
        write_console(console, text);
        return;
    }
    std::string bytes = utf8_from_utf16(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}
