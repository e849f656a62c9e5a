// A stand-in for the four Setup API calls: the check run links it in place of
// the platform, and tests set the devices it shows and read what was asked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>
#include <setupapi.h>

// One registry property of a device, as it is stored.
struct FakeProperty {
    std::u16string data;          // the stored units, terminators included
    DWORD type = REG_SZ;
    DWORD error = ERROR_SUCCESS;  // reading it fails with this
    std::size_t bytes = std::u16string::npos;  // fewer stored bytes than data has (odd: half a unit)
    std::u16string later = {};  // where not empty: the data from the second read on, as a list that changes
    mutable int reads = 0;
};

// A device's setup class: a card without a driver is of Other devices
// (unknown), or of none. Two more share all of Other devices' GUID but its
// last byte, and only its first.
enum class FakeClass { net, unknown, none, display, system, unknown_but_last, unknown_first_only };

struct FakeAdapter {
    FakeProperty description;   // SPDRP_DEVICEDESC
    FakeProperty hardware_ids;  // SPDRP_HARDWAREID
    FakeClass setup_class = FakeClass::net;
};

// The two sets that the program may open: the network class's, and every
// class's, which lists `others` and then the network class's adapters.
enum FakeSet { net_set, all_set, fake_sets };

struct FakeSetup {
    bool open_fails = false;              // the network class's set
    bool all_classes_open_fails = false;  // the set of every class
    std::vector<FakeAdapter> adapters;    // of the network class, in its set's order
    std::vector<FakeAdapter> others;      // of the other classes (or of the network class, listed again)
    DWORD enum_fails_at = 0xffffffff;     // this index of the network class's set is refused with enum_error
    DWORD others_enum_fails_at = 0xffffffff;  // and this one of every class's set
    DWORD enum_error = 0;

    // What the program did.
    int opens = 0;
    bool opened[fake_sets] = {};
    int destroyed[fake_sets] = {};
    std::vector<DWORD> indices;      // asked of SetupDiEnumDeviceInfo in the network class's set, in order
    std::vector<DWORD> all_indices;  // and in every class's set
    std::vector<std::string> reads;  // the properties read: "net 0 SPDRP_DEVICEDESC", "all 2 SPDRP_HARDWAREID"
    std::vector<std::string> misuse;  // calls made with arguments the program must not pass
};

// Reset before each run.
extern FakeSetup fake_setup;

// The devices that every class's set lists, in its order.
std::vector<const FakeAdapter*> all_classes(const FakeSetup& setup);
