// Arbitrary database text and arbitrary ids: the program's scan, fed in pieces
// of any size, must give exactly what a plain reference reading of the same
// text gives, the same names or the same refusal.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/reference_pci_ids.h"
#include "pci_ids.h"

namespace {

std::uint16_t take16(const std::uint8_t*& data) {
    std::uint16_t v = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    data += 2;
    return v;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes of settings, then up to three queries of nine bytes, then the text.
    if (size < 2) return 0;
    std::size_t count = data[0] % 4;
    bool needs_classes = data[0] & 0x80;
    std::size_t piece = data[1] % 97 + 1;
    data += 2;
    size -= 2;
    if (size < count * 9) return 0;
    std::vector<PciIdQuery> queries;
    std::vector<reference::Query> plain;
    for (std::size_t i = 0; i < count; ++i) {
        PciIdQuery q{};
        q.has_subsystem = *data++ & 1;
        q.vendor = take16(data);
        q.device = take16(data);
        q.subvendor = take16(data);
        q.subdevice = take16(data);
        queries.push_back(q);
        plain.push_back({q.vendor, q.device, q.has_subsystem, q.subvendor, q.subdevice});
    }
    size -= count * 9;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    PciIdsScan scan;
    begin_pci_ids_scan(scan, queries, needs_classes);
    for (std::size_t at = 0; at < text.size(); at += piece) {
        if (!feed_pci_ids(scan, text.substr(at, piece))) break;
    }
    bool whole = finish_pci_ids_scan(scan);
    auto expected = reference::lookup(plain, text, needs_classes);
    check(whole == expected.has_value());
    if (!whole) return 0;

    for (std::size_t i = 0; i < queries.size(); ++i) {
        const PciIdNames& got = scan.names[i];
        const reference::Entry& want = (*expected)[i];
        check(got.vendor_listed == want.has_vendor && got.device_listed == want.has_device &&
              got.subsystem_listed == want.has_subsystem);
        check(got.vendor == utf16_from_utf8(want.vendor) && got.device == utf16_from_utf8(want.device) &&
              got.subsystem == utf16_from_utf8(want.subsystem));
        std::u16string d = describe_pci_device(queries[i], got);
        for (char16_t c : d) check(c != u'\n' && c != u'\0');
    }
    return 0;
}
