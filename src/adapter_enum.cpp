#include "adapter_enum.h"

#include <algorithm>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <initguid.h>
#include <devguid.h>
#endif

static_assert(sizeof(DescriptionBuffer) == 1024, "the description buffer is 1024 bytes");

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
                                     DescriptionBuffer& description) {
    if (!SetupDiEnumDeviceInfo(adapters.set, index, &adapters.record)) {
        return GetLastError() == ERROR_NO_MORE_ITEMS ? AdapterRead::end
                                                     : AdapterRead::enum_failed;
    }
    std::memset(description, 0, sizeof description);
    DWORD type = 0;
    DWORD required = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(adapters.set, &adapters.record, SPDRP_DEVICEDESC,
                                           &type, reinterpret_cast<BYTE*>(description),
                                           sizeof description, &required)) {
        return AdapterRead::failed;
    }
    // Only a string is a description. Its data ends where the required size
    // says; a NUL before its last unit would hide the rest from the match.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return AdapterRead::failed;
    std::size_t units = std::min<std::size_t>((required + 1) / sizeof(char16_t), description_units);
    const char16_t* nul = std::char_traits<char16_t>::find(description, units, u'\0');
    if (nul != nullptr && nul != description + units - 1) return AdapterRead::failed;
    // Stored data need not be terminated; without a terminator it did not fit.
    if (std::char_traits<char16_t>::find(description, description_units, u'\0') == nullptr) {
        return AdapterRead::failed;
    }
    return AdapterRead::described;
}

void close_network_adapters(NetworkAdapters& adapters) {
    SetupDiDestroyDeviceInfoList(adapters.set);
}
