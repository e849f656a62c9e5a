// Writes the trace and the verdict through the platform's one writer.
#include "output.h"

#include "messages.h"

bool verbose_mode = false;

void trace(std::u16string_view text) {
    if (verbose_mode) write_standard_output(text);
}

void trace(std::u16string_view format, std::initializer_list<FormatArg> args) {
    if (verbose_mode) write_standard_output(format_line(format, args));
}

void write_verdict(Verdict verdict) { write_standard_output(verdict == Verdict::clean ? u"1" : u"0"); }
