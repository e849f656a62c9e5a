#include "adapter_enum.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <initguid.h>
#include <devguid.h>
#endif

static_assert(sizeof(DescriptionBuffer) == 1024, "the description buffer is 1024 bytes");

namespace {

int hex_digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// `count` hex digits at the start of `text`, taken off it.
bool take_hex(std::u16string_view& text, std::size_t count, std::uint32_t& value) {
    if (text.size() < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int d = hex_digit(text[i]);
        if (d < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    text.remove_prefix(count);
    return true;
}

// `word` at the start of `text`, in either case (Windows compares IDs so), taken off it.
bool take_word(std::u16string_view& text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<unsigned char>(word[i])) return false;
    }
    text.remove_prefix(word.size());
    return true;
}

// One hardware ID: PCI\VEN_vvvv&DEV_dddd, then &SUBSYS_ssssnnnn (subdevice,
// then subvendor) or not, then nothing or a further &-field.
bool parse_hardware_id(std::u16string_view text, PciIds& ids) {
    std::uint32_t vendor, device, subsystem;
    if (!take_word(text, "PCI\\VEN_") || !take_hex(text, 4, vendor) ||
        !take_word(text, "&DEV_") || !take_hex(text, 4, device)) {
        return false;
    }
    ids = {static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(device), false, 0, 0};
    if (take_word(text, "&SUBSYS_")) {
        if (!take_hex(text, 8, subsystem)) return false;
        ids.has_subsystem = true;
        ids.subdevice = static_cast<std::uint16_t>(subsystem >> 16);
        ids.subvendor = static_cast<std::uint16_t>(subsystem);
    }
    return text.empty() || text[0] == u'&';
}

// REG_MULTI_SZ data: strings, each with its terminator, then one more. Every
// string must be a PCI hardware ID of the same device; the subsystem is that
// of the first one that has one, and no other may name another.
bool parse_hardware_ids(std::u16string_view data, PciIds& ids) {
    if (data.size() < 3 || data[data.size() - 1] != u'\0' || data[data.size() - 2] != u'\0') {
        return false;
    }
    data.remove_suffix(1);
    bool first = true;
    while (!data.empty()) {
        std::size_t nul = data.find(u'\0');
        std::u16string_view text = data.substr(0, nul);
        data.remove_prefix(nul + 1);
        PciIds these;
        // An empty string would end the list early and hide the rest.
        if (text.empty() || !parse_hardware_id(text, these)) return false;
        if (first) {
            ids = these;
            first = false;
            continue;
        }
        if (these.vendor != ids.vendor || these.device != ids.device) return false;
        if (!these.has_subsystem) continue;
        if (!ids.has_subsystem) {
            ids.has_subsystem = true;
            ids.subvendor = these.subvendor;
            ids.subdevice = these.subdevice;
        } else if (these.subvendor != ids.subvendor || these.subdevice != ids.subdevice) {
            return false;
        }
    }
    return true;
}

// The units of stored data that the required size covers, within the buffer;
// an odd last byte is half a unit, its other half from the cleared buffer.
std::size_t stored_units(DWORD required) {
    return std::min<std::size_t>((std::size_t{required} + 1) / sizeof(char16_t), description_units);
}

bool read_description(NetworkAdapters& adapters, DescriptionBuffer& description) {
    std::memset(description, 0, sizeof description);
    DWORD type = 0;
    DWORD required = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(adapters.set, &adapters.record, SPDRP_DEVICEDESC,
                                           &type, reinterpret_cast<BYTE*>(description),
                                           sizeof description, &required)) {
        return false;
    }
    // Only a string is a description. Its data ends where the required size
    // says; a NUL before its last unit would hide the rest from the match.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    std::size_t units = stored_units(required);
    const char16_t* nul = std::char_traits<char16_t>::find(description, units, u'\0');
    if (nul != nullptr && nul != description + units - 1) return false;
    // Stored data need not be terminated; without a terminator it did not fit.
    // An empty description names no model: it is as unreadable as a missing one.
    return description[0] != u'\0' &&
           std::char_traits<char16_t>::find(description, description_units, u'\0') != nullptr;
}

bool read_hardware_ids(NetworkAdapters& adapters, PciIds& ids) {
    char16_t buffer[description_units] = {};
    DWORD type = 0;
    DWORD required = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(adapters.set, &adapters.record, SPDRP_HARDWAREID,
                                           &type, reinterpret_cast<BYTE*>(buffer), sizeof buffer,
                                           &required) ||
        type != REG_MULTI_SZ) {
        return false;
    }
    return parse_hardware_ids({buffer, stored_units(required)}, ids);
}

}  // namespace

bool open_network_adapters(NetworkAdapters& adapters) {
    adapters.set = SetupDiGetClassDevsW(&GUID_DEVCLASS_NET, L"PCI", nullptr, DIGCF_PRESENT);
    if (adapters.set == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::memset(&adapters.record, 0, sizeof adapters.record);
    adapters.record.cbSize = sizeof adapters.record;
    return true;
}

AdapterRead read_adapter_description(NetworkAdapters& adapters, std::uint32_t index,
                                     DescriptionBuffer& description, PciIds& ids) {
    if (!SetupDiEnumDeviceInfo(adapters.set, index, &adapters.record)) {
        return GetLastError() == ERROR_NO_MORE_ITEMS ? AdapterRead::end
                                                     : AdapterRead::enum_failed;
    }
    if (!read_description(adapters, description)) return AdapterRead::failed;
    if (!read_hardware_ids(adapters, ids)) return AdapterRead::ids_failed;
    return AdapterRead::described;
}

void close_network_adapters(NetworkAdapters& adapters) {
    SetupDiDestroyDeviceInfoList(adapters.set);
}
