// Writes the trace and the verdict through the platform's one writer.
#include "output.h"

#include "messages.h"

bool verbose_mode = false;

void trace(std::u16string_view text) { write_standard_output(text); }

void trace(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
    write_standard_output(format_line(format, args));
}

void write_verdict(bool clean) { write_standard_output(clean ? u"1" : u"0"); }
