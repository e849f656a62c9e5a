// The forms in which lspci names a device.
#include <gtest/gtest.h>

#include "pci_names.h"

namespace {

// One more level is marked as listed at each step, on the same names. The ids hold a subsystem
// from the start, yet the parentheses appear only once it is listed.
TEST(PciNames, TheFourFormsOfLspci) {
    PciIds ids{0x8086, 0x06f0, 0x8086, 0x02a4};
    PciNames names;
    EXPECT_EQ(describe_pci_device(ids, names), u"Device 8086:06f0");
    names.vendor_listed = true;
    names.vendor = u"Intel";
    EXPECT_EQ(describe_pci_device(ids, names), u"Intel Device 06f0");
    names.device_listed = true;
    names.device = u"WiFi";
    EXPECT_EQ(describe_pci_device(ids, names), u"Intel WiFi");
    names.subsystem_listed = true;
    names.subsystem = u"Wireless-AC 9462";
    EXPECT_EQ(describe_pci_device(ids, names), u"Intel WiFi (Wireless-AC 9462)");
    // Ids keep their leading zeros: 0x00ef prints as 00ef.
    EXPECT_EQ(describe_pci_device({0xabcd, 0x00ef, 0, 0}, PciNames{}), u"Device abcd:00ef");
}

}  // namespace
