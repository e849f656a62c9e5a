// Arbitrary registry data, of any type, as the description and the hardware
// IDs of one adapter of the network class, or of one device without a driver,
// through the Windows enumeration, the match rule and the UTF-8 encoding of
// the trace. Each read is checked against a plain reading of the same data
// written apart from the program's: a description that is read is the whole
// of its data, hardware IDs that are read are the IDs that every string of
// the list names, and a device without a driver is read only where its class
// fields all name the network controllers' class.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <windows.h>
#include <setupapi.h>
#include <devguid.h>

#include "adapter_enum.h"
#include "blacklist.h"
#include "messages.h"
#include "text.h"

namespace {

struct Stored {
    DWORD type;
    const std::uint8_t* data;
    std::size_t size;
};
Stored description_data, hardware_id_data;
DWORD last_error;
int set_tokens[2];  // the network class's set, every class's
bool without_driver;  // the device is in every class's set alone, of Other devices

void check(bool ok) {
    if (!ok) std::abort();
}

// The stored bytes as units; an odd last byte is half a unit, the rest zero.
std::u16string units_of(const Stored& s) {
    std::u16string units((s.size + 1) / 2, u'\0');
    std::memcpy(units.data(), s.data, s.size);
    return units;
}

// What the program must make of a description: its text, or nothing.
std::optional<std::u16string> plain_description(const Stored& s) {
    if (s.size > 1024 || (s.type != REG_SZ && s.type != REG_EXPAND_SZ)) return std::nullopt;
    std::u16string units = units_of(s);
    if (!units.empty() && units.back() == u'\0') {
        units.pop_back();
    } else if (units.size() == 512) {
        return std::nullopt;  // no room for the terminator
    }
    if (units.empty() || units.find(u'\0') != std::u16string::npos) return std::nullopt;
    return units;
}

std::optional<std::uint32_t> plain_hex(const std::u16string& s, std::size_t at, std::size_t digits) {
    if (s.size() < at + digits) return std::nullopt;
    std::string ascii;
    for (std::size_t i = at; i < at + digits; ++i) {
        char16_t c = s[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return std::nullopt;
        ascii += static_cast<char>(c);
    }
    return static_cast<std::uint32_t>(std::stoul(ascii, nullptr, 16));
}

// What the program must make of the hardware IDs: the IDs, or nothing.
// Every string is PCI\VEN_vvvv&DEV_dddd and &-fields, any of which may be
// SUBSYS_ and eight digits; all strings name one device, and all subsystems
// named, of which there must be one at least, are the same. `base_class` is
// what every CC_ field names, with two, four or six digits: the first two; or
// nothing where there is none, or they disagree, or one is damaged.
std::optional<PciIds> plain_hardware_ids(const Stored& s, std::optional<int>& base_class) {
    base_class.reset();
    bool classes_agree = true;
    if (s.size > 65536 || s.type != REG_MULTI_SZ) return std::nullopt;
    std::u16string units = units_of(s);
    if (units.size() < 3 || units.substr(units.size() - 2) != std::u16string(2, u'\0')) return std::nullopt;
    std::optional<PciIds> ids;
    std::optional<std::uint32_t> subsystem;
    std::size_t start = 0;
    while (start < units.size() - 1) {
        std::size_t end = units.find(u'\0', start);
        std::u16string id = units.substr(start, end - start);
        start = end + 1;
        for (char16_t& c : id) {
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        }
        if (id.size() < 21 || id.compare(0, 8, u"PCI\\VEN_") != 0 || id.compare(12, 5, u"&DEV_") != 0) {
            return std::nullopt;
        }
        auto vendor = plain_hex(id, 8, 4), device = plain_hex(id, 17, 4);
        if (!vendor || !device) return std::nullopt;
        if (id.size() > 21 && id[21] != u'&') return std::nullopt;
        // The fields after the device, each after its '&'.
        for (std::size_t at = 21; at < id.size();) {
            std::size_t next = id.find(u'&', at + 1);
            if (next == std::u16string::npos) next = id.size();
            std::u16string field = id.substr(at + 1, next - at - 1);
            at = next;
            if (field.compare(0, 3, u"CC_") == 0) {
                std::size_t digits = field.size() - 3;
                std::optional<std::uint32_t> code;
                if (digits == 2 || digits == 4 || digits == 6) code = plain_hex(field, 3, digits);
                if (!code || (base_class && *base_class != static_cast<int>(*code >> (4 * (digits - 2))))) {
                    classes_agree = false;
                } else {
                    base_class = static_cast<int>(*code >> (4 * (digits - 2)));
                }
                continue;
            }
            if (field.compare(0, 7, u"SUBSYS_") != 0) continue;
            auto these = plain_hex(field, 7, 8);
            if (field.size() != 15 || !these || (subsystem && *subsystem != *these)) return std::nullopt;
            subsystem = these;
        }
        PciIds these{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*device), 0, 0};
        if (ids && (these.vendor != ids->vendor || these.device != ids->device)) return std::nullopt;
        ids = these;
    }
    if (!classes_agree) base_class.reset();
    if (!ids || !subsystem) return std::nullopt;
    ids->subdevice = static_cast<std::uint16_t>(*subsystem >> 16);
    ids->subvendor = static_cast<std::uint16_t>(*subsystem & 0xffff);
    return ids;
}

}  // namespace

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }

HDEVINFO SetupDiGetClassDevsW(const GUID*, PCWSTR, HWND, DWORD flags) {
    return &set_tokens[(flags & DIGCF_ALLCLASSES) != 0];
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA record) {
    bool all = set == &set_tokens[1];
    if (index == 0 && all == without_driver) {
        record->ClassGuid = all ? GUID_DEVCLASS_UNKNOWN : GUID_DEVCLASS_NET;
        return TRUE;
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}

// Like the platform: the stored bytes, unterminated or not, when they fit.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO, PSP_DEVINFO_DATA, DWORD property, PDWORD type,
                                       PBYTE buffer, DWORD size, PDWORD required) {
    const Stored& s = property == SPDRP_DEVICEDESC ? description_data : hardware_id_data;
    *type = s.type;
    *required = static_cast<DWORD>(s.size);
    if (s.size > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, s.data, s.size);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO) { return TRUE; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two types (REG_NONE to REG_MULTI_SZ; the first's next bit: a device
    // without a driver), the description's size in two bytes, its bytes, then
    // the hardware IDs' bytes.
    if (size < 4) return 0;
    std::size_t description_size = std::min<std::size_t>(data[2] << 8 | data[3], size - 4);
    description_data = {static_cast<DWORD>(data[0] % 8), data + 4, description_size};
    hardware_id_data = {static_cast<DWORD>(data[1] % 8), data + 4 + description_size,
                        size - 4 - description_size};
    without_driver = (data[0] >> 3 & 1) != 0;
    static Blacklist blacklist;
    if (blacklist.empty()) build_blacklist(blacklist);

    std::u16string why, opened;
    NetworkAdapters* adapters = open_network_adapters(opened);
    check(adapters != nullptr);
    DescriptionBuffer description;
    PciIds ids{};
    AdapterRead read = read_adapter_description(*adapters, 0, description, ids, why);
    close_network_adapters(adapters);

    std::optional<std::u16string> text = plain_description(description_data);
    std::optional<int> base_class;
    std::optional<PciIds> plain_ids = plain_hardware_ids(hardware_id_data, base_class);
    const std::u16string ids_failed = u"SetupDiGetDeviceRegistryProperty(SPDRP_HARDWAREID) failed!\n";
    const std::u16string description_failed = u"SetupDiGetDeviceRegistryProperty(SPDRP_DEVICEDESC) failed!\n";
    check((read == AdapterRead::failed) == !why.empty());
    if (without_driver) {
        // Its hardware IDs first, which must tell its class; then, for a
        // network controller, its description.
        if (!plain_ids || !base_class) {
            check(read == AdapterRead::failed && why == ids_failed);
            return 0;
        }
        if (*base_class != 0x02) {
            check(read == AdapterRead::end);
            return 0;
        }
        check(text ? read == AdapterRead::described : read == AdapterRead::failed && why == description_failed);
    } else {
        // A network class adapter's description first, then its hardware IDs.
        check(read != AdapterRead::end);
        check((read == AdapterRead::described || why == ids_failed) == text.has_value());
        check(!text || (read == AdapterRead::described) == plain_ids.has_value());
    }
    if (read != AdapterRead::described) return 0;
    check(std::u16string_view(description) == *text);
    check(ids.vendor == plain_ids->vendor && ids.device == plain_ids->device &&
          ids.subvendor == plain_ids->subvendor && ids.subdevice == plain_ids->subdevice);

    bool intel = text->find(u"Intel") != text->npos && text->find(u"9462") != text->npos;
    check(entry_matches(blacklist[0], *text) == intel);

    // The trace is valid UTF-8 of the text, unpaired surrogates replaced: its
    // length is that of the text encoded, surrogate pairs as four bytes.
    std::string utf8 = utf8_from_utf16(*text);
    std::size_t expected = 0;
    for (std::size_t i = 0; i < text->size(); ++i) {
        char16_t u = (*text)[i];
        bool pair = u >= 0xd800 && u <= 0xdbff && i + 1 < text->size() && (*text)[i + 1] >= 0xdc00 &&
                    (*text)[i + 1] <= 0xdfff;
        expected += pair ? (++i, 4) : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    check(utf8.size() == expected);
    return 0;
}
