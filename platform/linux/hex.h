#pragma once

namespace hex_detail {
struct Table {
    signed char value[256];
    constexpr Table() : value{} {
        for (int c = 0; c < 256; ++c) value[c] = -1;
        for (int d = 0; d < 10; ++d) value['0' + d] = static_cast<signed char>(d);
        for (int d = 0; d < 6; ++d) {
            value['a' + d] = static_cast<signed char>(10 + d);
            value['A' + d] = static_cast<signed char>(10 + d);
        }
    }
};
inline constexpr Table table{};
}  // namespace hex_detail

// The value of a hex digit in either case, or -1.
inline int hex_digit(char c) { return hex_detail::table.value[static_cast<unsigned char>(c)]; }
