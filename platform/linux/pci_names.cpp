// A device's description from its database names: vendor, device and
// subsystem, or the IDs where the database has no name.
#include "pci_names.h"

#include "text.h"

std::u16string describe_pci_device(const PciIds& ids, const PciNames& names) {
    std::u16string text;
    if (!names.vendor_listed) {
        text = u"Device " + hex4(ids.vendor) + u":" + hex4(ids.device);
    } else if (!names.device_listed) {
        text = names.vendor + u" Device " + hex4(ids.device);
    } else {
        text = names.vendor + u" " + names.device;
    }
    if (names.subsystem_listed) text += u" (" + names.subsystem + u")";
    return text;
}
