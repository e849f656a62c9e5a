// Arbitrary database text and arbitrary ids: the program's scan, reading the
// text in pieces of any size, finding its line ends either way, must give
// exactly what a plain reference reading of the same text gives, the same
// names or the same refusal; and the two ways of finding line ends must give
// the same line.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pci_database.h"
#include "pci_names.h"
#include "reference_pci_ids.h"
#include "text.h"

namespace {

std::uint16_t take16(const std::uint8_t*& data) {
    std::uint16_t v = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
    data += 2;
    return v;
}

void check(bool ok) {
    if (!ok) std::abort();
}

std::u16string utf16(const std::string& text) {
    std::u16string out;
    check(utf16_from_utf8(text, out));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes of settings, then up to three queries of eight bytes, then the text.
    if (size < 2) return 0;
    std::size_t count = data[0] % 4;
    std::size_t piece = data[1] % 97 + 1;
    data += 2;
    size -= 2;
    if (size < count * 8) return 0;
    std::vector<PciIds> queries;
    std::vector<reference::Query> plain;
    for (std::size_t i = 0; i < count; ++i) {
        PciIds q{};
        q.vendor = take16(data);
        q.device = take16(data);
        q.subvendor = take16(data);
        q.subdevice = take16(data);
        queries.push_back(q);
        plain.push_back({q.vendor, q.device, q.subvendor, q.subdevice});
    }
    size -= count * 8;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    static int fd = memfd_create("pci.ids", MFD_CLOEXEC);
    check(fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
          lseek(fd, 0, SEEK_SET) == 0);
    std::vector<PciNames> names, plain_names;
    std::u16string why, plain_why;
    bool whole = read_pci_ids(fd, "pci.ids", queries, names, why, piece, Instructions::vector);
    check(lseek(fd, 0, SEEK_SET) == 0);
    bool plain_whole = read_pci_ids(fd, "pci.ids", queries, plain_names, plain_why, piece, Instructions::portable);
    check(whole == plain_whole && why == plain_why && why.empty() == whole);
    auto expected = reference::lookup(plain, text);
    check(whole == expected.has_value());
    if (!whole) return 0;

    for (std::size_t i = 0; i < queries.size(); ++i) {
        const PciNames& got = names[i];
        const reference::Entry& want = (*expected)[i];
        check(got.vendor_listed == want.has_vendor && got.device_listed == want.has_device &&
              got.subsystem_listed == want.has_subsystem);
        check(got.vendor == utf16(want.vendor) && got.device == utf16(want.device) &&
              got.subsystem == utf16(want.subsystem));
        std::u16string d = describe_pci_device(queries[i], got);
        for (char16_t c : d) check(c != u'\n' && c != u'\0');
    }
    return 0;
}
