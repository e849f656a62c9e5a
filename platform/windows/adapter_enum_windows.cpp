// The enumeration through the Setup API: the program's only contact with the
// platform's device configuration. The network class's present PCI devices
// come first, then the PCI network controllers that have no driver yet.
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
#include "messages.h"
#include "text.h"
#include "trace_text.h"

static_assert(sizeof(DescriptionBuffer) == 1024, "the description buffer is 1024 bytes");

struct NetworkAdapters {
    HDEVINFO net;            // the network class
    HDEVINFO all;            // every class: a card without a driver is in none of its own
    SP_DEVINFO_DATA record;  // reused for every fetch
    bool net_ended = false;
    DWORD next_of_all = 0;  // the next member of `all` to look at
};

// The description is the installed driver's text for the exact hardware ID,
// or for a card without a driver the bus driver's, which names no model.
const bool ids_outrank_words = false;

namespace {

// `word` at the start of `text`, in either case (Windows compares IDs so), consumed.
bool consume_word(std::u16string_view& text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<unsigned char>(word[i])) return false;
    }
    text.remove_prefix(word.size());
    return true;
}

// `count` hex digits at the start of `text`, consumed.
bool consume_hex(std::u16string_view& text, std::size_t count, std::uint32_t& value) {
    if (text.size() < count || !read_hex(text.substr(0, count), value)) return false;
    text.remove_prefix(count);
    return true;
}

// A PCI class field, CC_cc, CC_ccss or CC_ccsspp, names the base class cc.
constexpr int no_class = -1;     // no string has such a field
constexpr int mixed_class = -2;  // the fields disagree, or one is damaged
constexpr int network_class = 0x02;

// The IDs of a hardware ID, or of a list of them, whether a subsystem is
// named, and the base class that the class fields name.
struct HardwareId {
    PciIds ids;
    bool has_subsystem = false;
    int base_class = no_class;
};

// Merges the base class `found` into `id`'s: fields that disagree name none.
void merge_class(HardwareId& id, int found) {
    if (found == no_class || id.base_class == found) return;
    id.base_class = id.base_class == no_class ? found : mixed_class;
}

// The base class of a class field's digits, or mixed_class.
int class_of(std::u16string_view digits) {
    std::uint32_t code;
    if ((digits.size() != 2 && digits.size() != 4 && digits.size() != 6) || !read_hex(digits, code)) return mixed_class;
    return static_cast<int>(code >> (4 * (digits.size() - 2)));
}

// Merges the subsystem into `id`; false where it names another one already.
bool merge_subsystem(HardwareId& id, std::uint16_t subvendor, std::uint16_t subdevice) {
    if (id.has_subsystem && (id.ids.subvendor != subvendor || id.ids.subdevice != subdevice)) return false;
    id.has_subsystem = true;
    id.ids.subvendor = subvendor;
    id.ids.subdevice = subdevice;
    return true;
}

// PCI\VEN_vvvv&DEV_dddd, then &-fields, of which any may be SUBSYS_ssssnnnn
// (subdevice, then subvendor), every such field naming the same subsystem,
// and any may be a class field.
bool parse_hardware_id(std::u16string_view text, HardwareId& id) {
    std::uint32_t vendor, device;
    if (!consume_word(text, "PCI\\VEN_") || !consume_hex(text, 4, vendor) || !consume_word(text, "&DEV_") ||
        !consume_hex(text, 4, device)) {
        return false;
    }
    id = {{static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(device), 0, 0}, false, no_class};
    while (!text.empty()) {
        if (!consume_word(text, "&")) return false;
        std::u16string_view field = text.substr(0, text.find(u'&'));
        text.remove_prefix(field.size());
        std::uint32_t subsystem;
        if (consume_word(field, "CC_")) {
            merge_class(id, class_of(field));
        } else if (consume_word(field, "SUBSYS_") && (field.size() != 8 || !read_hex(field, subsystem) ||
                                                      !merge_subsystem(id, static_cast<std::uint16_t>(subsystem),
                                                                       static_cast<std::uint16_t>(subsystem >> 16)))) {
            return false;
        }
    }
    return true;
}

// REG_MULTI_SZ data: strings, each with its terminator, then one more. Every
// string must be a PCI hardware ID of the same device, and those that name a
// subsystem the same one. Windows lists one for every PCI function: a list
// without any cannot be told from a damaged one. `base_class` is the class
// that the list's class fields name, no_class or mixed_class.
bool parse_hardware_ids(std::u16string_view data, PciIds& ids, int& base_class) {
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
            (id.has_subsystem && !merge_subsystem(list, id.ids.subvendor, id.ids.subdevice))) {
            return false;
        }
        merge_class(list, id.base_class);
    }
    ids = list.ids;
    base_class = list.base_class;
    return list.has_subsystem;
}

// The units of stored data that the required size covers, within a buffer of
// `capacity` units; an odd last byte is half a unit, its other half from the
// cleared buffer.
std::size_t stored_units(DWORD required, std::size_t capacity) {
    return std::min<std::size_t>((std::size_t{required} + 1) / sizeof(char16_t), capacity);
}

bool read_description(HDEVINFO set, SP_DEVINFO_DATA& record, DescriptionBuffer& description) {
    std::memset(description, 0, sizeof description);
    DWORD type = 0;
    DWORD required = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &record, SPDRP_DEVICEDESC, &type, reinterpret_cast<BYTE*>(description),
                                           sizeof description, &required)) {
        return false;
    }
    // Only a string is a description. Its data ends where the required size
    // says; a NUL before its last unit would hide the rest from the match.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    std::size_t units = stored_units(required, description_units);
    const char16_t* nul = std::char_traits<char16_t>::find(description, units, u'\0');
    if (nul != nullptr && nul != description + units - 1) return false;
    // Stored data need not be terminated; without a terminator it did not fit.
    // An empty description names no model: it is as unreadable as a missing one.
    return description[0] != u'\0' &&
           std::char_traits<char16_t>::find(description, description_units, u'\0') != nullptr;
}

// A list of hardware IDs is the device's, not a text for the trace: it is
// read at the size that the platform reports, up to a bound.
constexpr DWORD hardware_ids_max_bytes = 65536;

bool read_hardware_ids(HDEVINFO set, SP_DEVINFO_DATA& record, PciIds& ids, int& base_class) {
    std::u16string buffer(description_units, u'\0');
    DWORD type = 0;
    DWORD required = 0;
    auto read = [&] {
        return SetupDiGetDeviceRegistryPropertyW(set, &record, SPDRP_HARDWAREID, &type,
                                                 reinterpret_cast<BYTE*>(buffer.data()),
                                                 static_cast<DWORD>(buffer.size() * sizeof(char16_t)), &required);
    };
    if (!read()) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required <= buffer.size() * sizeof(char16_t) ||
            required > hardware_ids_max_bytes) {
            return false;
        }
        buffer.assign((std::size_t{required} + 1) / sizeof(char16_t), u'\0');
        if (!read()) return false;
    }
    return type == REG_MULTI_SZ &&
           parse_hardware_ids({buffer.data(), stored_units(required, buffer.size())}, ids, base_class);
}

AdapterRead failed(std::u16string& why, std::u16string line) {
    why = std::move(line);
    return AdapterRead::failed;
}

std::u16string property_failed(std::u16string_view property) {
    return format_line(trace_text::property_failed, {property});
}

// A member of the network class: its description, then its hardware IDs.
AdapterRead read_network_adapter(HDEVINFO set, SP_DEVINFO_DATA& record, DescriptionBuffer& description, PciIds& ids,
                                 std::u16string& why) {
    int base_class;
    if (!read_description(set, record, description)) {
        return failed(why, property_failed(trace_text::description_property));
    }
    if (!read_hardware_ids(set, record, ids, base_class)) {
        return failed(why, property_failed(trace_text::hardware_id_property));
    }
    return AdapterRead::described;
}

bool same_guid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Windows files a PCI card whose driver is not installed under Other devices,
// or under no class at all; every other class has a driver of its own.
bool without_driver(const GUID& setup_class) {
    return same_guid(setup_class, GUID_DEVCLASS_UNKNOWN) || same_guid(setup_class, GUID{});
}

// The next network controller without a driver in the set of every class:
// its hardware IDs tell its PCI class, then it is read as an adapter is. A
// class that cannot be told is a list that cannot be read.
AdapterRead read_next_without_driver(NetworkAdapters& adapters, DescriptionBuffer& description, PciIds& ids,
                                     std::u16string& why) {
    for (;; ++adapters.next_of_all) {
        if (!SetupDiEnumDeviceInfo(adapters.all, adapters.next_of_all, &adapters.record)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) return AdapterRead::end;
            return failed(why, std::u16string(trace_text::enum_failed));
        }
        if (!without_driver(adapters.record.ClassGuid)) continue;
        int base_class;
        if (!read_hardware_ids(adapters.all, adapters.record, ids, base_class) || base_class < 0) {
            return failed(why, property_failed(trace_text::hardware_id_property));
        }
        if (base_class != network_class) continue;
        ++adapters.next_of_all;
        if (!read_description(adapters.all, adapters.record, description)) {
            return failed(why, property_failed(trace_text::description_property));
        }
        return AdapterRead::described;
    }
}

}  // namespace

// The set of every class is opened first: a driver installed between the two
// opens moves its card into the network class's set, not out of both.
NetworkAdapters* open_network_adapters(std::u16string& why) {
    HDEVINFO all = SetupDiGetClassDevsW(nullptr, L"PCI", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (all == INVALID_HANDLE_VALUE) {
        why = trace_text::open_failed;
        return nullptr;
    }
    HDEVINFO net = SetupDiGetClassDevsW(&GUID_DEVCLASS_NET, L"PCI", nullptr, DIGCF_PRESENT);
    if (net == INVALID_HANDLE_VALUE) {
        SetupDiDestroyDeviceInfoList(all);
        why = trace_text::open_failed;
        return nullptr;
    }
    auto* adapters = new NetworkAdapters{net, all, {}};
    adapters->record.cbSize = sizeof adapters->record;
    return adapters;
}

AdapterRead read_adapter_description(NetworkAdapters& adapters, std::uint32_t index, DescriptionBuffer& description,
                                     PciIds& ids, std::u16string& why) {
    if (!adapters.net_ended) {
        if (SetupDiEnumDeviceInfo(adapters.net, index, &adapters.record)) {
            return read_network_adapter(adapters.net, adapters.record, description, ids, why);
        }
        if (GetLastError() != ERROR_NO_MORE_ITEMS) return failed(why, std::u16string(trace_text::enum_failed));
        adapters.net_ended = true;
    }
    return read_next_without_driver(adapters, description, ids, why);
}

void close_network_adapters(NetworkAdapters* adapters) {
    SetupDiDestroyDeviceInfoList(adapters->net);
    SetupDiDestroyDeviceInfoList(adapters->all);
    delete adapters;
}
