// Standard output of the check: the verbose trace and the verdict digit. Both
// go through the platform's one writer, so they keep their order.
#pragma once

#include <initializer_list>
#include <string_view>

#include "messages.h"

// Set once from the command line, before anything is printed.
extern bool verbose_mode;

// In verbose mode only: writes `text` as it is.
void trace(std::u16string_view text);
// In verbose mode only: writes `format` with each "%s" or "%d" replaced by the next argument.
void trace(std::u16string_view format, std::initializer_list<FormatArg> args);

// "1": every present adapter was examined and none matched; "0": one
// matched, or the examination did not complete. Also the exit status.
enum class Verdict { not_clean = 0, clean = 1 };

// Writes the verdict's single digit, without a line end.
void write_verdict(Verdict verdict);

// Each platform's: readies standard output for the run, before anything is
// written; then writes text to it, in order.
void set_up_standard_output();
void write_standard_output(std::u16string_view text);
