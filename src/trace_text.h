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

}  // namespace trace_text
