// The stand-in for the four Setup API calls: the sets it shows, made from
// the test's devices, and a note of every call the program makes.
#include "setupapi_double.h"

#include <algorithm>
#include <cstring>

#include <devguid.h>

FakeSetup fake_setup;

namespace {

// Only the addresses matter: they give each set a distinct, non-null handle.
int set_tokens[fake_sets];
HDEVINFO handle_of(FakeSet set) { return &set_tokens[set]; }
// Indexed by FakeSet, so the order must follow that enum.
const char* const set_names[fake_sets] = {"net", "all"};

// Which set a handle is, when it is open; else fake_sets.
FakeSet live(HDEVINFO set, const char* call) {
    for (int s = 0; s < fake_sets; ++s) {
        // The handle is compared, never dereferenced, so null or a stale value is harmless here.
        // opened stays true after a destroy; the destroyed count is what ends a set's life.
        if (set == handle_of(FakeSet(s)) && fake_setup.opened[s] && fake_setup.destroyed[s] == 0) return FakeSet(s);
    }
    fake_setup.misuse.push_back(std::string(call) + " on a set that is not open");
    return fake_sets;
}

// The caller must set cbSize before the call, as the real API demands.
bool good_record(const SP_DEVINFO_DATA* record, const char* call) {
    if (record == nullptr || record->cbSize != sizeof(SP_DEVINFO_DATA)) {
        fake_setup.misuse.push_back(std::string(call) + " with a bad record");
        return false;
    }
    return true;
}

GUID guid_of(FakeClass c) {
    switch (c) {
    case FakeClass::net:
        return GUID_DEVCLASS_NET;
    case FakeClass::unknown:
        return GUID_DEVCLASS_UNKNOWN;
    case FakeClass::none:
        return GUID{};
    case FakeClass::display:  // {4D36E968-E325-11CE-BFC1-08002BE10318}
        return {0x4d36e968, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    case FakeClass::system:  // {4D36E97D-E325-11CE-BFC1-08002BE10318}
        return {0x4d36e97d, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    case FakeClass::unknown_but_last:
        return {0x4d36e97e, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x19}};
    case FakeClass::unknown_first_only:  // its first byte in memory, Data1's lowest
        return {0x0000007e, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    }
    return GUID{};
}

// A record names its set and member: DevInst is set << 31 | (member + 1).
constexpr DWORD member_bits = 0x7fffffff;
DWORD dev_inst(FakeSet set, DWORD member) { return static_cast<DWORD>(set) << 31 | (member + 1); }

// The members of a set, counted and by index: every class's set lists the
// other classes' devices, then the network class's.
std::size_t member_count(FakeSet set) {
    return fake_setup.adapters.size() + (set == all_set ? fake_setup.others.size() : 0);
}
const FakeAdapter& member_at(FakeSet set, std::size_t index) {
    if (set != all_set) return fake_setup.adapters[index];
    std::size_t others = fake_setup.others.size();
    return index < others ? fake_setup.others[index] : fake_setup.adapters[index - others];
}

}  // namespace

std::vector<const FakeAdapter*> all_classes(const FakeSetup& setup) {
    std::vector<const FakeAdapter*> members;
    for (const FakeAdapter& a : setup.others) members.push_back(&a);
    // With two others, network adapter 0 is member 2 here but member 0 of its own set.
    for (const FakeAdapter& a : setup.adapters) members.push_back(&a);
    return members;
}

#ifndef _WIN32
// Elsewhere than Windows, whose kernel32 has them, the double keeps the last error.
namespace {
DWORD last_error;
}
DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }
#endif

HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags) {
    // Counted before any check, so refused opens count too.
    ++fake_setup.opens;
    bool pci = Enumerator != nullptr && std::wcscmp(Enumerator, L"PCI") == 0 && hwndParent == nullptr;
    bool net = pci && Flags == DIGCF_PRESENT && ClassGuid != nullptr &&
               std::memcmp(ClassGuid, &GUID_DEVCLASS_NET, sizeof(GUID)) == 0;
    bool all = pci && Flags == (DIGCF_PRESENT | DIGCF_ALLCLASSES) && ClassGuid == nullptr;
    FakeSet set = net ? net_set : all_set;
    // Nothing here clears opened, so a second open of a set is refused even after its destroy,
    // until the test resets fake_setup.
    if ((!net && !all) || fake_setup.opened[set]) {
        fake_setup.misuse.push_back("SetupDiGetClassDevsW with other parameters, or twice");
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Every class's set first: a card whose driver comes between the opens is then in one of them.
    if (net && !fake_setup.opened[all_set]) fake_setup.misuse.push_back("the network class's set opened first");
    if (net ? fake_setup.open_fails : fake_setup.all_classes_open_fails) {
        SetLastError(ERROR_INVALID_DATA);
        return INVALID_HANDLE_VALUE;
    }
    fake_setup.opened[set] = true;
    return handle_of(set);
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) {
    FakeSet set = live(DeviceInfoSet, "SetupDiEnumDeviceInfo");
    (set == all_set ? fake_setup.all_indices : fake_setup.indices).push_back(MemberIndex);
    if (set == fake_sets || !good_record(DeviceInfoData, "SetupDiEnumDeviceInfo")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (MemberIndex == (set == all_set ? fake_setup.others_enum_fails_at : fake_setup.enum_fails_at)) {
        SetLastError(fake_setup.enum_error);
        return FALSE;
    }
    if (MemberIndex >= member_count(set)) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    DeviceInfoData->DevInst = dev_inst(set, MemberIndex);
    DeviceInfoData->ClassGuid = guid_of(member_at(set, MemberIndex).setup_class);
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                       PDWORD PropertyRegDataType, PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                       PDWORD RequiredSize) {
    FakeSet set = live(DeviceInfoSet, "SetupDiGetDeviceRegistryPropertyW");
    std::size_t members = set == fake_sets ? 0 : member_count(set);
    DWORD member = DeviceInfoData == nullptr ? 0 : (DeviceInfoData->DevInst & member_bits);
    // The description is read into the 1024-byte buffer; the hardware IDs at
    // whatever size the program asks.
    if (set == fake_sets || !good_record(DeviceInfoData, "SetupDiGetDeviceRegistryPropertyW") ||
        DeviceInfoData->DevInst >> 31 != static_cast<DWORD>(set) || member == 0 || member > members ||
        (Property != SPDRP_DEVICEDESC && Property != SPDRP_HARDWAREID) || PropertyBuffer == nullptr ||
        (Property == SPDRP_DEVICEDESC ? PropertyBufferSize != 1024 : PropertyBufferSize == 0)) {
        fake_setup.misuse.push_back("SetupDiGetDeviceRegistryPropertyW with other parameters");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    fake_setup.reads.push_back(std::string(set_names[set]) + " " + std::to_string(member - 1) +
                               (Property == SPDRP_DEVICEDESC ? " SPDRP_DEVICEDESC" : " SPDRP_HARDWAREID"));
    const FakeAdapter& adapter = member_at(set, member - 1);
    const FakeProperty& property = Property == SPDRP_DEVICEDESC ? adapter.description : adapter.hardware_ids;
    if (property.error != ERROR_SUCCESS) {
        SetLastError(property.error);
        return FALSE;
    }
    const std::u16string& data = property.reads++ > 0 && !property.later.empty() ? property.later : property.data;
    std::size_t bytes = std::min(property.bytes, data.size() * sizeof(char16_t));
    if (PropertyRegDataType != nullptr) *PropertyRegDataType = property.type;
    if (RequiredSize != nullptr) *RequiredSize = static_cast<DWORD>(bytes);
    if (bytes > PropertyBufferSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Only the stored bytes are written: the rest of the buffer is left as it was.
    std::memcpy(PropertyBuffer, data.data(), bytes);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    FakeSet set = live(DeviceInfoSet, "SetupDiDestroyDeviceInfoList");
    if (set == fake_sets) return FALSE;
    ++fake_setup.destroyed[set];
    return TRUE;
}
