// Every fixed text of the trace. In a format, each "%s" or "%d" takes the next
// argument, in order.
#pragma once

#include <string_view>

namespace trace_text {

// The check run, on every platform.
inline constexpr std::u16string_view verbose_mode = u"verbose_mode = 1\n";
inline constexpr std::u16string_view blacklists = u"Blacklists:\n";
inline constexpr std::u16string_view blacklist_entry = u"(%s, %s), ";
inline constexpr std::u16string_view blacklist_end = u"\n\n";
inline constexpr std::u16string_view adapter = u"#%d: %s\n";
inline constexpr std::u16string_view hardware_id = u"Hardware ID: %s\n";
inline constexpr std::u16string_view detected = u"Blacklisted device (%s, %s) detected.\n";
inline constexpr std::u16string_view success = u"Success\n";

// Windows: the Setup API call that failed.
inline constexpr std::u16string_view open_failed = u"SetupDiGetClassDevs() failed!\n";
inline constexpr std::u16string_view enum_failed = u"SetupDiEnumDeviceInfo() failed!\n";
inline constexpr std::u16string_view property_failed = u"SetupDiGetDeviceRegistryProperty(%s) failed!\n";
inline constexpr std::u16string_view description_property = u"SPDRP_DEVICEDESC";
inline constexpr std::u16string_view hardware_id_property = u"SPDRP_HARDWAREID";

// Linux: what could not be read, and why, as "place: what". The place is a
// path, or a database's path and line; the what is the system's error text
// or one of the texts below.
inline constexpr std::u16string_view failure = u"%s: %s\n";
inline constexpr std::u16string_view line_place = u"%s:%d";

inline constexpr std::u16string_view not_regular_file = u"not a regular file";
inline constexpr std::u16string_view not_hex = u"not 0x and %d hex digits";
inline constexpr std::u16string_view not_pci_address = u"not a PCI address";
inline constexpr std::u16string_view not_on_bus = u"not in %s";
inline constexpr std::u16string_view description_too_long = u"its description is longer than %d characters";

inline constexpr std::u16string_view no_database = u"no PCI ID database";
inline constexpr std::u16string_view database_too_large = u"more than %d MiB";
inline constexpr std::u16string_view database_cut = u"ends before its list of device classes";
inline constexpr std::u16string_view line_too_long = u"longer than %d bytes";
inline constexpr std::u16string_view nul_byte = u"holds a NUL byte";
inline constexpr std::u16string_view not_an_entry = u"not an entry, a comment or a blank line";
inline constexpr std::u16string_view vendor_twice = u"vendor %s listed twice";
inline constexpr std::u16string_view vendor_out_of_order = u"vendor %s out of order";
inline constexpr std::u16string_view vendor_after_classes = u"vendor %s after the device classes";
inline constexpr std::u16string_view device_outside_vendor = u"device %s outside a vendor";
inline constexpr std::u16string_view device_twice = u"device %s:%s listed twice";
inline constexpr std::u16string_view subsystem_outside_device = u"subsystem %s %s outside a device";
inline constexpr std::u16string_view subsystem_twice = u"subsystem %s %s of %s:%s listed twice";
inline constexpr std::u16string_view subclass_outside_classes = u"subclass %s outside the device classes";
inline constexpr std::u16string_view interface_outside_subclass = u"interface %s outside a subclass";
inline constexpr std::u16string_view class_twice = u"class %s listed twice";
inline constexpr std::u16string_view subclass_twice = u"subclass %s of class %s listed twice";
inline constexpr std::u16string_view interface_twice = u"interface %s of subclass %s %s listed twice";
inline constexpr std::u16string_view generic_vendor_unlisted =
    u"generic subsystems of vendor %s, not listed before them";
inline constexpr std::u16string_view generic_twice = u"generic subsystem %s %s listed twice";
inline constexpr std::u16string_view name_not_utf8 = u"name is not UTF-8";

}  // namespace trace_text
