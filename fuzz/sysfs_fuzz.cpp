// Arbitrary text as a device entry's name and as a class or id attribute.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pci_sysfs.h"

// Checks both parsers by a round trip: whatever one accepts is written out again in canonical
// form, which must parse to the same value. Refused text is no failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    std::uint64_t key = 0;
    if (parse_pci_address(text, key)) {
        // What parses is an address, and its key is that address.
        char canonical[32];
        // The function is the low 3 bits, the device the next 5, the bus the next 8, the domain
        // the rest: 0000:01:05.4 has the key 0x12c.
        std::snprintf(canonical, sizeof canonical, "%04x:%02x:%02x.%x",
                      static_cast<unsigned>(key >> 16), static_cast<unsigned>(key >> 8 & 0xff),
                      static_cast<unsigned>(key >> 3 & 0x1f), static_cast<unsigned>(key & 7));
        std::uint64_t again = 0;
        if (!parse_pci_address(canonical, again) || again != key) std::abort();
    }
    for (std::size_t digits : {4u, 6u}) {
        std::uint32_t value = 0;
        if (!parse_hex_attribute(text, digits, value)) continue;
        // One final line feed may be accepted but is not counted: "0x8086\n" leaves 6, four digits
        // and the prefix.
        std::size_t length = text.size() - (text.back() == '\n' ? 1 : 0);
        if (length != digits + 2 || value >> (4 * digits) != 0) std::abort();
        char canonical[16];
        std::snprintf(canonical, sizeof canonical, "0x%0*x", static_cast<int>(digits), value);
        std::uint32_t again = 0;
        if (!parse_hex_attribute(canonical, digits, again) || again != value) std::abort();
    }
    return 0;
}
