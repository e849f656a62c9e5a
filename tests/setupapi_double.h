// A stand-in for the four Setup API calls: the check run links it in place of
// the platform, and tests set the adapters it shows and read what was asked.
#pragma once

#include <string>
#include <vector>

#include "adapter_enum.h"

struct FakeAdapter {
    std::u16string description;
    bool terminated = true;         // stored with its terminator
    DWORD type = REG_SZ;            // the registry type it is stored as
    DWORD error = ERROR_SUCCESS;    // reading the description fails with this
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
