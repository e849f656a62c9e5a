// UTF-8, as the PCI ID database is written, to the UTF-16 of descriptions.
#pragma once

#include <string>
#include <string_view>

// False, with `out` unspecified, when `text` is not valid UTF-8: an overlong
// form, a surrogate, a value past U+10FFFF, a stray or missing continuation byte.
bool utf16_from_utf8(std::string_view text, std::u16string& out);
