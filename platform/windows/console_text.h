// The text that a Windows console is given: line feeds as the text mode
// writes them to a file, a carriage return before each.
#pragma once

#include <string>
#include <string_view>

std::u16string console_text(std::u16string_view text);
