// Standard output of the check: the verbose trace and the verdict digit. Both
// go through the platform's one writer, so they keep their order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "adapter_enum.h"

// Set once from the command line, before anything is printed.
extern bool verbose_mode;

// `format` with each "%s" or "%d" replaced by the next argument, in order.
std::u16string format_line(std::u16string_view format, std::initializer_list<std::u16string_view> args);

// Writes `text` as it is; the callers print only in verbose mode.
void trace(std::u16string_view text);
void trace(std::u16string_view format, std::initializer_list<std::u16string_view> args);

// Writes the single digit "1" or "0", without a line end.
void write_verdict(bool clean);

// The IDs as Windows writes a hardware ID, in upper case:
// PCI\VEN_10EC&DEV_C821&SUBSYS_304A1A3B.
std::u16string hardware_id_text(const PciIds& ids);

// A line of the trace that ends a failed read, "path: what", the path shown
// with `printable`; `what` may be the C library's text for an error number.
std::u16string failure_line(std::string_view path, std::u16string_view what);
std::u16string failure_line(std::string_view path, int error);
std::u16string error_text(int error);

// Each platform's: writes text to standard output, in order.
void write_standard_output(std::u16string_view text);
