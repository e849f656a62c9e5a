// Standard output of the check: the verbose trace and the verdict digit.
// Both go the same way, so they keep their order: to a Windows console as
// UTF-16 text, everywhere else through the one narrow stream as UTF-8.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "pci_ids.h"

// Set once from the command line, before anything is printed.
extern bool verbose_mode;

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);

std::u16string decimal(std::uint32_t value);

// Four hex digits, in lower case as lspci writes IDs or in upper case as Windows does.
std::u16string hex4(std::uint16_t value, bool upper_case);

// The IDs as Windows writes a hardware ID, in upper case:
// PCI\VEN_10EC&DEV_C821&SUBSYS_304A1A3B, without SUBSYS when there is none.
std::u16string hardware_id_text(const PciIds& ids);

// Writes format with each "%s" or "%d" replaced by the next argument, in order.
void trace(std::u16string_view format,
           std::initializer_list<std::u16string_view> args = {});

// Writes the single digit "1" or "0", without a line end.
void write_verdict(bool result);
