// A stand-in for the four Setup API calls: the check run links it in place of
// the platform, and tests set the adapters it shows and read what was asked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>
#include <setupapi.h>

// One registry property of an adapter, as it is stored.
struct FakeProperty {
    std::u16string data;          // the stored units, terminators included
    DWORD type = REG_SZ;
    DWORD error = ERROR_SUCCESS;  // reading it fails with this
    std::size_t bytes = std::u16string::npos;  // fewer stored bytes than data has (odd: half a unit)
};

struct FakeAdapter {
    FakeProperty description;   // SPDRP_DEVICEDESC
    FakeProperty hardware_ids;  // SPDRP_HARDWAREID
};

struct FakeSetup {
    bool open_fails = false;
    std::vector<FakeAdapter> adapters;
    DWORD enum_fails_at = 0xffffffff;  // this index is refused with enum_error
    DWORD enum_error = 0;

    // What the program did.
    int opens = 0;
    int destroys = 0;
    std::vector<DWORD> indices;  // asked of SetupDiEnumDeviceInfo, in order
    std::vector<std::string> misuse;  // calls made with arguments the program must not pass
};

// Reset before each run.
extern FakeSetup fake_setup;
