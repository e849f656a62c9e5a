// What the Linux tests share: system calls that fail where a test says, a
// fake sysfs tree and database in a folder of the test's own, and the check
// run's set opened over them.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "adapter_enum_linux.h"
#include "test_pieces.h"
#include "text.h"

// getdents64, open and openat, read, fstatat and stat, and nanosleep, seen
// and made to fail where a test says: the tests link with --wrap.

// One fault put at one place: a call ("open" for open and openat, "read",
// "list" for getdents64, "stat" for fstatat and stat, "close" for close_range
// on its first descriptor; several, blank-separated)
// on a path, or on every path that begins as one that ends in '*' does,
// fails with an error: after the first `after` such calls, `times` times or
// every time.
struct InjectedFault {
    std::string call, path;
    int error = 0;
    bool always = false;
    int hits = 0;  // the calls it failed
    int after = 0;
    int times = 1;
};
extern InjectedFault injected;

extern bool untyped;                    // listings give no entry types, as some file systems do
extern bool short_listings;             // each call of a listing gives one entry
extern bool counting_calls;             // the calls above are counted, by name, while set,
extern std::string counted_in;          // those on this path alone where it is set
extern std::map<std::string, int> calls_made;
extern std::vector<long> pauses_ms;     // the pauses between readings of the listing
extern std::function<void()> at_pause;  // called at each pause, where set: a bus that changes meanwhile

// The tree and the databases over which the check run's main opens its set.
extern std::string check_run_sysfs;
extern std::vector<std::string> check_run_databases;

extern const char* const database;
extern const std::string classes;
extern const std::string i219;

using Attributes = std::map<std::string, std::string>;

// A function's attributes; a value given as "-" is left out.
Attributes adapter(const std::string& cls, const std::string& vendor, const std::string& device,
                   const std::string& subvendor = "0x17aa\n", const std::string& subdevice = "0x2292\n");

class LinuxLayer : public InTempFolder {
protected:
    void SetUp() override {
        InTempFolder::SetUp();
        root = top / "sys";
        fs::create_directories(root / "bus" / "pci" / "devices");
        fs::create_directories(root / "devices" / "pci0000:00");
        write(top / "pci.ids", database);
        use({(top / "pci.ids").string()});
    }
    void TearDown() override {
        injected = {};
        short_listings = untyped = false;
        InTempFolder::TearDown();
    }
    void reset() {
        TearDown();
        SetUp();
    }

    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    void use(const std::vector<std::string>& paths) { databases = paths; }

    fs::path dir_of(const std::string& name) const { return root / "devices" / "pci0000:00" / name; }

    // A device directory, `name` a path under the root's folder for one
    // behind a bridge, linked from the bus as sysfs does.
    void add(const std::string& name, const Attributes& attributes) {
        fs::path dir = dir_of(name);
        fs::create_directories(dir);
        for (const auto& [attribute, value] : attributes) write(dir / attribute, value);
        fs::create_directory_symlink("../../../devices/pci0000:00/" + name,
                                     root / "bus" / "pci" / "devices" / dir.filename());
    }

    // Every adapter's description, or "unreadable"; "no set" when the listing fails.
    std::vector<std::string> members() const {
        std::vector<LinuxAdapter> adapters;
        std::u16string why;
        if (!read_network_adapters(root.string(), databases, adapters, why)) return {"no set"};
        std::vector<std::string> out;
        for (const LinuxAdapter& a : adapters) out.push_back(a.readable ? utf8_from_utf16(a.description) : "unreadable");
        return out;
    }

    fs::path root;
    std::vector<std::string> databases;
};

