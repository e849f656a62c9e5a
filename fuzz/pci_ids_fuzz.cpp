// Arbitrary database text and arbitrary ids: the lookup fed in pieces gives what
// it gives for the whole text, and every description is well formed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pci_ids.h"

namespace {

std::uint16_t take16(const std::uint8_t*& data) {
    std::uint16_t v = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    data += 2;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes of settings, then up to three queries of nine bytes, then the text.
    if (size < 2) return 0;
    std::size_t count = data[0] % 4;
    std::size_t piece = data[1] % 97 + 1;
    data += 2;
    size -= 2;
    if (size < count * 9) return 0;
    std::vector<PciIdQuery> queries;
    for (std::size_t i = 0; i < count; ++i) {
        PciIdQuery q{};
        q.has_subsystem = *data++ & 1;
        q.vendor = take16(data);
        q.device = take16(data);
        q.subvendor = take16(data);
        q.subdevice = take16(data);
        queries.push_back(q);
    }
    size -= count * 9;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<PciIdNames> whole = lookup_pci_ids(queries, text);
    PciIdsScan scan;
    begin_pci_ids_scan(scan, queries);
    for (std::size_t at = 0; at < text.size(); at += piece) {
        if (!feed_pci_ids(scan, text.substr(at, piece))) break;
    }
    finish_pci_ids_scan(scan);

    for (std::size_t i = 0; i < queries.size(); ++i) {
        const PciIdNames& a = whole[i];
        const PciIdNames& b = scan.names[i];
        if (a.known != b.known || a.vendor != b.vendor || a.device != b.device ||
            a.subsystem != b.subsystem || a.vendor_listed != b.vendor_listed ||
            a.device_listed != b.device_listed || a.subsystem_listed != b.subsystem_listed) {
            std::abort();
        }
        if (!a.known) continue;
        std::u16string d = describe_pci_device(queries[i], a);
        if (d.empty() || (a.subsystem_listed && !queries[i].has_subsystem)) std::abort();
        if (!a.vendor_listed && d.size() != 16) std::abort();  // "Device vvvv:dddd"
        for (char16_t c : d) {
            if (c == u'\n' || c == u'\0') std::abort();
        }
    }
    return 0;
}
