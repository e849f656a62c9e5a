#include "setupapi_double.h"

#include <algorithm>
#include <cstring>

#include <devguid.h>

FakeSetup fake_setup;

namespace {

int set_token;
HDEVINFO const fake_set = &set_token;

bool live(HDEVINFO set, const char* call) {
    if (set != fake_set || fake_setup.opens != 1 || fake_setup.destroys != 0) {
        fake_setup.misuse.push_back(std::string(call) + " on a set that is not open");
        return false;
    }
    return true;
}

bool good_record(const SP_DEVINFO_DATA* record, const char* call) {
    if (record == nullptr || record->cbSize != sizeof(SP_DEVINFO_DATA)) {
        fake_setup.misuse.push_back(std::string(call) + " with a bad record");
        return false;
    }
    return true;
}

}  // namespace

#ifndef _WIN32
// Elsewhere than Windows, whose kernel32 has them, the double keeps the last error.
namespace {
DWORD last_error;
}
DWORD GetLastError() { return last_error; }
void SetLastError(DWORD error) { last_error = error; }
#endif

HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent,
                              DWORD Flags) {
    ++fake_setup.opens;
    if (ClassGuid == nullptr || std::memcmp(ClassGuid, &GUID_DEVCLASS_NET, sizeof(GUID)) != 0 ||
        Enumerator == nullptr || std::wcscmp(Enumerator, L"PCI") != 0 ||
        hwndParent != nullptr || Flags != DIGCF_PRESENT) {
        fake_setup.misuse.push_back("SetupDiGetClassDevsW with other parameters");
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fake_setup.open_fails) {
        SetLastError(ERROR_INVALID_DATA);
        return INVALID_HANDLE_VALUE;
    }
    return fake_set;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                           PSP_DEVINFO_DATA DeviceInfoData) {
    fake_setup.indices.push_back(MemberIndex);
    if (!live(DeviceInfoSet, "SetupDiEnumDeviceInfo") ||
        !good_record(DeviceInfoData, "SetupDiEnumDeviceInfo")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (MemberIndex == fake_setup.enum_fails_at) {
        SetLastError(fake_setup.enum_error);
        return FALSE;
    }
    if (MemberIndex >= fake_setup.adapters.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    DeviceInfoData->DevInst = MemberIndex + 1;
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                       DWORD Property, PDWORD PropertyRegDataType,
                                       PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                       PDWORD RequiredSize) {
    if (!live(DeviceInfoSet, "SetupDiGetDeviceRegistryPropertyW") ||
        !good_record(DeviceInfoData, "SetupDiGetDeviceRegistryPropertyW") ||
        DeviceInfoData->DevInst == 0 ||
        (Property != SPDRP_DEVICEDESC && Property != SPDRP_HARDWAREID) ||
        PropertyBuffer == nullptr || PropertyBufferSize != 1024) {
        fake_setup.misuse.push_back("SetupDiGetDeviceRegistryPropertyW with other parameters");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FakeAdapter& adapter = fake_setup.adapters[DeviceInfoData->DevInst - 1];
    const FakeProperty& property =
        Property == SPDRP_DEVICEDESC ? adapter.description : adapter.hardware_ids;
    if (property.error != ERROR_SUCCESS) {
        SetLastError(property.error);
        return FALSE;
    }
    std::size_t bytes = std::min(property.bytes, property.data.size() * sizeof(char16_t));
    if (PropertyRegDataType != nullptr) *PropertyRegDataType = property.type;
    if (RequiredSize != nullptr) *RequiredSize = static_cast<DWORD>(bytes);
    if (bytes > PropertyBufferSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Only the stored bytes are written: the rest of the buffer is left as it was.
    std::memcpy(PropertyBuffer, property.data.data(), bytes);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    if (!live(DeviceInfoSet, "SetupDiDestroyDeviceInfoList")) return FALSE;
    ++fake_setup.destroys;
    return TRUE;
}
