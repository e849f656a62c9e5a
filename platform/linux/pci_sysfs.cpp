#include "pci_sysfs.h"

#include "hex.h"

namespace {

// Exactly the whole of `text` as hex, between min_digits and max_digits long.
bool parse_hex(std::string_view text, std::size_t min_digits, std::size_t max_digits,
               std::uint32_t& value) {
    if (text.size() < min_digits || text.size() > max_digits) return false;
    value = 0;
    for (char c : text) {
        int d = hex_digit(c);
        if (d < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

}  // namespace

bool parse_pci_address(std::string_view name, std::uint64_t& key) {
    std::size_t colon1 = name.find(':');
    if (colon1 == std::string_view::npos) return false;
    std::size_t colon2 = name.find(':', colon1 + 1);
    std::size_t dot = name.find('.', colon1 + 1);
    if (colon2 == std::string_view::npos || dot == std::string_view::npos || dot < colon2) {
        return false;
    }
    std::uint32_t domain, bus, device, function;
    if (!parse_hex(name.substr(0, colon1), 4, 8, domain) ||
        !parse_hex(name.substr(colon1 + 1, colon2 - colon1 - 1), 2, 2, bus) ||
        !parse_hex(name.substr(colon2 + 1, dot - colon2 - 1), 2, 2, device) ||
        !parse_hex(name.substr(dot + 1), 1, 1, function) || device > 0x1f || function > 7) {
        return false;
    }
    key = std::uint64_t{domain} << 16 | bus << 8 | device << 3 | function;
    return true;
}

bool parse_hex_attribute(std::string_view text, std::size_t digits, std::uint32_t& value) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (text.size() != digits + 2 || text[0] != '0' || text[1] != 'x') return false;
    return parse_hex(text.substr(2), digits, digits, value);
}
