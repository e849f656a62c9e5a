// The enumeration through the Setup API: the program's only contact with the
// platform's device configuration.
// windows.h first, and initguid.h before devguid.h, which then defines its GUIDs.
// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <initguid.h>
#include <devguid.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "adapter_enum.h"
#include "output.h"
#include "text.h"
#include "trace_text.h"

static_assert(sizeof(DescriptionBuffer) == 1024, "the description buffer is 1024 bytes");

struct NetworkAdapters {
    HDEVINFO set;
    SP_DEVINFO_DATA record;  // reused for every fetch
};

// The description is the installed driver's text for the exact hardware ID.
const bool ids_outrank_words = false;

namespace {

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

// `count` hex digits at the start of `text`, taken off it.
bool take_hex(std::u16string_view& text, std::size_t count, std::uint32_t& value) {
    if (text.size() < count || !read_hex(text.substr(0, count), value)) return false;
    text.remove_prefix(count);
    return true;
}

// The IDs of a hardware ID, or of a list of them, and whether a subsystem is named.
struct HardwareId {
    PciIds ids;
    bool has_subsystem = false;
};

// Takes the subsystem for `id`; false where it names another one already.
bool take_subsystem(HardwareId& id, std::uint16_t subvendor, std::uint16_t subdevice) {
    if (id.has_subsystem && (id.ids.subvendor != subvendor || id.ids.subdevice != subdevice)) return false;
    id.has_subsystem = true;
    id.ids.subvendor = subvendor;
    id.ids.subdevice = subdevice;
    return true;
}

// PCI\VEN_vvvv&DEV_dddd, then &-fields, of which any may be SUBSYS_ssssnnnn
// (subdevice, then subvendor); every such field must name the same subsystem.
bool parse_hardware_id(std::u16string_view text, HardwareId& id) {
    std::uint32_t vendor, device;
    if (!take_word(text, "PCI\\VEN_") || !take_hex(text, 4, vendor) || !take_word(text, "&DEV_") ||
        !take_hex(text, 4, device)) {
        return false;
    }
    id = {{static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(device), 0, 0}, false};
    while (!text.empty()) {
        if (!take_word(text, "&")) return false;
        std::u16string_view field = text.substr(0, text.find(u'&'));
        text.remove_prefix(field.size());
        std::uint32_t subsystem;
        if (!take_word(field, "SUBSYS_")) continue;
        if (field.size() != 8 || !read_hex(field, subsystem) ||
            !take_subsystem(id, static_cast<std::uint16_t>(subsystem), static_cast<std::uint16_t>(subsystem >> 16))) {
            return false;
        }
    }
    return true;
}

// REG_MULTI_SZ data: strings, each with its terminator, then one more. Every
// string must be a PCI hardware ID of the same device, and those that name a
// subsystem the same one. Windows lists one for every PCI function: a list
// without any cannot be told from a damaged one.
bool parse_hardware_ids(std::u16string_view data, PciIds& ids) {
    if (data.size() < 3 || data[data.size() - 1] != u'\0' || data[data.size() - 2] != u'\0') return false;
    data.remove_suffix(1);
    HardwareId list;
    for (bool first = true; !data.empty(); first = false) {
        std::size_t nul = data.find(u'\0');
        std::u16string_view text = data.substr(0, nul);
        data.remove_prefix(nul + 1);
        HardwareId id;
        // An empty string would end the list early and hide the rest.
        if (text.empty() || !parse_hardware_id(text, id)) return false;
        if (first) list.ids = id.ids;
        if (id.ids.vendor != list.ids.vendor || id.ids.device != list.ids.device ||
            (id.has_subsystem && !take_subsystem(list, id.ids.subvendor, id.ids.subdevice))) {
            return false;
        }
    }
    ids = list.ids;
    return list.has_subsystem;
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
    if (!SetupDiGetDeviceRegistryPropertyW(adapters.set, &adapters.record, SPDRP_DEVICEDESC, &type,
                                           reinterpret_cast<BYTE*>(description), sizeof description, &required)) {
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
    if (!SetupDiGetDeviceRegistryPropertyW(adapters.set, &adapters.record, SPDRP_HARDWAREID, &type,
                                           reinterpret_cast<BYTE*>(buffer), sizeof buffer, &required) ||
        type != REG_MULTI_SZ) {
        return false;
    }
    return parse_hardware_ids({buffer, stored_units(required)}, ids);
}

}  // namespace

NetworkAdapters* open_network_adapters(std::u16string& why) {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_NET, L"PCI", nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        why = trace_text::open_failed;
        return nullptr;
    }
    auto* adapters = new NetworkAdapters{set, {}};
    adapters->record.cbSize = sizeof adapters->record;
    return adapters;
}

AdapterRead read_adapter_description(NetworkAdapters& adapters, std::uint32_t index, DescriptionBuffer& description,
                                     PciIds& ids, std::u16string& why) {
    if (!SetupDiEnumDeviceInfo(adapters.set, index, &adapters.record)) {
        if (GetLastError() == ERROR_NO_MORE_ITEMS) return AdapterRead::end;
        why = trace_text::enum_failed;
        return AdapterRead::failed;
    }
    if (!read_description(adapters, description)) {
        why = format_line(trace_text::property_failed, {trace_text::description_property});
        return AdapterRead::failed;
    }
    if (!read_hardware_ids(adapters, ids)) {
        why = format_line(trace_text::property_failed, {trace_text::hardware_id_property});
        return AdapterRead::failed;
    }
    return AdapterRead::described;
}

void close_network_adapters(NetworkAdapters* adapters) {
    SetupDiDestroyDeviceInfoList(adapters->set);
    delete adapters;
}
