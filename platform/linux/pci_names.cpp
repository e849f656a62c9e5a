#include "pci_names.h"

namespace {

std::u16string hex4(std::uint16_t v) {
    std::u16string s(4, u'0');
    for (int i = 3; i >= 0; --i, v = static_cast<std::uint16_t>(v >> 4)) {
        s[static_cast<std::size_t>(i)] = u"0123456789abcdef"[v & 0xf];
    }
    return s;
}

}  // namespace

std::u16string describe_pci_device(const PciIds& ids, const PciNames& names) {
    if (!names.vendor_listed) return u"Device " + hex4(ids.vendor) + u":" + hex4(ids.device);
    if (!names.device_listed) return names.vendor + u" Device " + hex4(ids.device);
    std::u16string text = names.vendor + u" " + names.device;
    if (names.subsystem_listed) text += u" (" + names.subsystem + u")";
    return text;
}
