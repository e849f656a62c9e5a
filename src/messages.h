// The texts of the trace that are made rather than fixed: a format filled in,
// the line of a failure, an error number's text, and PCI IDs written as
// Windows writes a hardware ID.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "adapter_enum.h"
#include "text.h"

// An argument of a format: a text for "%s", or a number for "%d", written in decimal.
struct FormatArg {
    FormatArg(std::u16string_view text) : text(text) {}
    FormatArg(const std::u16string& text) : text(text) {}
    FormatArg(const char16_t* text) : text(text) {}
    FormatArg(std::uint64_t number) : text(decimal(number)), number(true) {}
    std::u16string text;
    bool number = false;
};

// `format` with each "%s" or "%d" replaced by the next argument, in order,
// where that is of its kind; one that is not leaves the format as it stands.
std::u16string format_line(std::u16string_view format, std::initializer_list<FormatArg> args);

// The IDs as Windows writes a hardware ID, in upper case:
// PCI\VEN_10EC&DEV_C821&SUBSYS_304A1A3B.
std::u16string hardware_id_text(const PciIds& ids);

// A line of the trace that ends a failed read, "path: what", the path shown
// with `printable`; `what` may be the C library's text for an error number.
std::u16string failure_line(std::string_view path, std::u16string_view what);
std::u16string failure_line(std::string_view path, int error);
std::u16string error_text(int error);
