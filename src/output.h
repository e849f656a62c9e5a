// Standard output of the check: the verbose trace and the verdict digit. Both
// go through the platform's one writer, so they keep their order.
#pragma once

#include <initializer_list>
#include <string_view>

// Set once from the command line, before anything is printed.
extern bool verbose_mode;

// Writes `text` as it is; the callers print only in verbose mode.
void trace(std::u16string_view text);
// Writes `format` with each "%s" or "%d" replaced by the next argument.
void trace(std::u16string_view format, std::initializer_list<std::u16string_view> args);

// Writes the single digit "1" or "0", without a line end.
void write_verdict(bool clean);

// Each platform's: readies standard output for the run, before anything is
// written; then writes text to it, in order.
void set_up_standard_output();
void write_standard_output(std::u16string_view text);
