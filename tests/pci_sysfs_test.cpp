// The walk of sysfs over fixture trees, and the parsing of its names and
// attributes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ends_within.h"
#include "linux_fixture.h"
#include "messages.h"
#include "run_main.h"
#include "pci_sysfs.h"

namespace {

using SysfsWalk = LinuxLayer;

TEST(PciSysfs, Addresses) {
    const std::pair<const char*, std::uint64_t> good[] = {
        {"0000:00:00.0", 0},
        {"0000:00:14.3", 0x14 << 3 | 3},
        {"0000:0a:1f.7", 0x0a << 8 | 0x1f << 3 | 7},
        {"10000:e1:00.1", std::uint64_t{0x10000} << 16 | 0xe1 << 8 | 1},
        {"ffffffff:FF:00.0", std::uint64_t{0xffffffff} << 16 | 0xff << 8},
    };
    for (const auto& [name, key] : good) {
        std::uint64_t parsed = 1;
        EXPECT_TRUE(parse_pci_address(name, parsed)) << name;
        EXPECT_EQ(parsed, key) << name;
    }
    for (const char* name : {"", "000:00:00.0", "100000000:00:00.0", "0000:0:00.0", "0000:00:20.0",
                             "0000:00:00.8", "0000:00:00.00", "0000:00.00:0", "0000-00:00.0",
                             "0000:00:00", "0000:00:00.0x", "x000:00:00.0", "0000:000:00.0",
                             "0000:00:000.0", "0000:00:0.0", "0000:00:00.", "0000:00:00.00"}) {
        std::uint64_t parsed;
        EXPECT_FALSE(parse_pci_address(name, parsed)) << name;
    }
}

TEST(PciSysfs, HexAttributes) {
    std::uint32_t value = 0;
    EXPECT_TRUE(parse_hex_attribute("0x028000\n", 6, value));
    EXPECT_EQ(value, 0x028000u);
    EXPECT_TRUE(parse_hex_attribute("0x8086", 4, value));
    EXPECT_EQ(value, 0x8086u);
    EXPECT_TRUE(parse_hex_attribute("0xABcd\n", 4, value));
    EXPECT_EQ(value, 0xabcdu);
    for (const char* text : {"", "\n", "0x", "0x0280\n", "0x02800000\n", "028000\n", "0X028000",
                             "0x02800g\n", "0x028000\n\n", " 0x028000", "0x028000 "}) {
        EXPECT_FALSE(parse_hex_attribute(text, 6, value)) << text;
    }
}

TEST_F(SysfsWalk, ListsNetworkClassFunctionsInAddressOrderWithTheirIds) {
    add("10000:00:02.0", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    add("0000:0a:00.0", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    add("0000:00:1f.6", adapter("0x020000", "0x8086", "0x15bc", "0x17aa", "0x2292"));
    add("0000:09:00.0", adapter("0x02ff00\n", "0x7777\n", "0x0001\n"));
    add("0000:00:02.0", adapter("0x030000\n", "0x8086\n", "0x3e92\n"));  // display
    add("0001:00:00.0", adapter("0x0c0330\n", "0x10ec\n", "0xc821\n"));  // USB controller
    add("0000:00:14.3", adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n"));
    EXPECT_EQ(members(), (std::vector<std::string>{
        "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)",
        i219,
        "Device 7777:0001",
        "Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter",
        i219,
    }));
    std::vector<LinuxAdapter> adapters;
    std::u16string why;
    ASSERT_TRUE(read_network_adapters(root.string(), databases, adapters, why));
    ASSERT_EQ(adapters.size(), 5u);
    EXPECT_EQ(utf8_from_utf16(hardware_id_text(adapters[0].ids)), "PCI\\VEN_8086&DEV_06F0&SUBSYS_02A48086");
    EXPECT_EQ(utf8_from_utf16(hardware_id_text(adapters[3].ids)), "PCI\\VEN_10EC&DEV_C821&SUBSYS_229217AA");
}

// Addresses sort by their numbers: a five-digit domain after a four-digit one.
TEST_F(SysfsWalk, DomainsOfFourAndFiveDigitsAreInAddressOrder) {
    add("10000:00:00.0", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    add("a000:00:00.0", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    add("0000:00:00.0", adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n"));
    EXPECT_EQ(members(), (std::vector<std::string>{
                             "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)",
                             "Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter",
                             i219,
                         }));
}

// The device tree is walked through its folders alone: a link named as a
// function or as a PCI root, or a file named so, is not followed or entered
// (followed, each would show a function that the bus list lacks).
TEST_F(SysfsWalk, TheTreeWalkEntersNoFileAndFollowsNoLink) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    fs::create_directories(top / "elsewhere" / "0000:05:00.0");
    write(top / "elsewhere" / "class", "0x028000\n");
    write(top / "elsewhere" / "0000:05:00.0" / "class", "0x028000\n");
    fs::create_directory_symlink("0000:00:1f.6", dir_of("0000:00:1f.7"));
    fs::create_directory_symlink(top / "elsewhere", dir_of("0000:00:1d.0"));
    fs::create_directory_symlink(top / "elsewhere", dir_of("0000:00:1f.6") / "pci0001:00");
    fs::create_directory_symlink(top / "elsewhere", root / "devices" / "pci0002:00");
    write(dir_of("0000:00:1e.0"), "0x028000\n");
    EXPECT_EQ(members(), std::vector<std::string>{i219});
}

// A file system that gives no entry types is asked for each; the tree reads
// the same.
TEST_F(SysfsWalk, ListingsWithoutEntryTypesReadTheSame) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    fs::create_directories(dir_of("0000:00:1c.5"));  // no class: no function
    fs::create_directory_symlink("0000:00:1f.6", dir_of("0000:00:1f.7"));
    fs::path linked = root / "devices" / "vmbus" / "0000:01:00.0";
    fs::create_directories(linked);
    for (const auto& [attribute, value] : adapter("0x020000\n", "0x8086\n", "0x15bc\n")) write(linked / attribute, value);
    fs::create_directory_symlink("../../../devices/vmbus/0000:01:00.0", root / "bus" / "pci" / "devices" / "0000:01:00.0");
    const std::vector<std::string> expected = {
        "Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter", i219, i219};
    EXPECT_EQ(members(), expected);
    untyped = true;
    std::vector<std::string> got = members();
    untyped = false;
    EXPECT_EQ(got, expected);
}

// Functions that the bus lists outside devices/pci* (as under a hypervisor's
// bus) are read through its links, each folder closed once read: many of
// them fit a small limit of open files, after one the tree holds, in the
// order of their addresses, a domain of five digits last.
TEST_F(SysfsWalk, FunctionsOutsideTheTreeAreReadThroughTheBusLinks) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    std::vector<std::string> expected = {i219};
    auto outside = [&](const std::string& name, const Attributes& attributes) {
        fs::path dir = root / "devices" / "vmbus" / name;
        fs::create_directories(dir);
        for (const auto& [attribute, value] : attributes) write(dir / attribute, value);
        fs::create_directory_symlink("../../../devices/vmbus/" + name, root / "bus" / "pci" / "devices" / name);
    };
    outside("10000:00:00.0", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "0000:%02x:00.0", i + 1);
        outside(name, adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
        expected.push_back(i219);
    }
    expected.push_back("Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter");
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    few.rlim_cur = 24;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    std::vector<std::string> got = members();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(got, expected);
}

// The descriptors open now, by number.
std::vector<int> open_descriptors() {
    std::vector<int> fds;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) fds.push_back(std::stoi(entry.path().filename()));
    std::sort(fds.begin(), fds.end());
    return fds;
}

// Each folder and its attributes are closed together, in runs of numbers
// without a gap: a walk of every shape leaves no descriptor open and closes
// none of the process's own, which breaks a run, nor where Linux has no
// close_range for them.
TEST_F(SysfsWalk, TheWalkLeavesNoDescriptorOpenAndClosesNoneOfOthers) {
    add("0000:00:1c.0", adapter("0x060400\n", "0x8086\n", "0x06b8\n"));
    add("0000:00:1c.0/0000:02:00.0", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    add("0000:00:0e.0", adapter("0x010400\n", "0x8086\n", "0x467f\n"));  // a volume management device
    fs::create_directories(dir_of("0000:00:0e.0") / "pci10000:e0");
    add("0000:00:0e.0/pci10000:e0/10000:e0:00.0", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    add("0000:00:14.3", adapter("0x028000\n", "0x8086\n", "-"));
    const std::vector<std::string> expected = {
        "unreadable", i219, i219, "Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter"};
    for (bool close_range_fails : {false, true}) {
        // One of the process's own a few numbers above the lowest free one.
        std::vector<int> before = open_descriptors();
        int low = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int own = fcntl(low, F_DUPFD_CLOEXEC, low + 3);
        ASSERT_GE(own, 0);
        close(low);
        if (close_range_fails) injected = {"close", "*", ENOSYS, true};
        std::vector<std::string> got = members();
        EXPECT_EQ(got, expected) << close_range_fails;
        EXPECT_EQ(close_range_fails, injected.hits > 0);
        injected = {};
        EXPECT_EQ(fcntl(own, F_GETFD), FD_CLOEXEC) << "the process's own closed";
        close(own);
        EXPECT_EQ(open_descriptors(), before) << close_range_fails;
    }
}

// The calls that the walk makes, each resting on what Linux states: a folder
// of the tree listed in one call where it leaves room for the longest entry,
// and closed with its attributes in one, a run of descriptors; so a function
// folder costs 5 calls, and a network function's four IDs 8 more. The bus
// list is read to its reported end, in two calls.
TEST_F(SysfsWalk, EachFunctionFolderCostsFiveCallsAndEachIdTwo) {
    for (const char* name : {"0000:00:14.3", "0000:00:1f.6", "0000:00:1f.7", "0000:00:1d.0"}) {
        add(name, adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    }
    for (const char* name : {"0000:00:02.0", "0000:00:16.0", "0000:00:17.0"}) {
        add(name, adapter("0x030000\n", "0x8086\n", "0x3e92\n"));
    }
    add("0000:00:1c.0", adapter("0x060400\n", "0x8086\n", "0x06b8\n"));
    add("0000:00:1c.0/0000:02:00.0", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    // Every free number below the highest open one held, so that the walk's
    // run on without a gap, whatever descriptors the process was given.
    std::vector<int> held;
    for (int fd, highest = open_descriptors().back(); (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        if (fd > highest) {
            close(fd);
            break;
        }
        held.push_back(fd);
    }
    std::vector<PciFunction> functions;
    bool moved = false;
    std::u16string why;
    calls_made.clear();
    counting_calls = true;
    bool whole = list_network_functions(root.string(), functions, moved, why);
    counting_calls = false;
    for (int fd : held) close(fd);
    ASSERT_TRUE(whole) << utf8_from_utf16(why);
    EXPECT_EQ(functions.size(), 5u);
    // Nine function folders, one of them a bridge's, which stays open for its
    // own and closes apart from its class; the root, /sys/devices and the bus list.
    const std::map<std::string, int> expected = {
        {"open", 2}, {"openat", 1 + 9 + 9 + 5 * 4}, {"getdents64", 2 + 1 + 1 + 9},
        {"read", 9 + 5 * 4}, {"close_range", 8}, {"close", 2 + 1 + 1 + 1},
    };
    EXPECT_EQ(calls_made, expected);
}

// A file system that gives a listing one entry a call, which the walk takes
// for its end, hides attributes and folders from the tree: never a function
// of the bus list, whose listing is read to its reported end. The answer is
// "0" wherever the blacklisted card stands, with the first function of the
// bus list, whose class its folder hides.
TEST_F(SysfsWalk, ListingsCutShortNeverHideAnAdapter) {
    const Attributes wifi_9462 = adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n");
    const std::string wifi = "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)\n";
    const std::string detected = "Blacklisted device (Intel, 9462) detected.\n0";
    struct Place {
        const char* where;
        std::function<void()> make;
        std::string whole, cut;  // the traces after the listing; $SYS: the fake sysfs
    };
    const Place places[] = {
        {"in a root", [&] { add("0000:00:14.3", wifi_9462); }, "#1: " + wifi + detected,
         "$SYS/bus/pci/devices/0000:00:14.3/class: No such file or directory\n0"},
        {"behind a bridge",
         [&] {
             add("0000:00:1c.0", adapter("0x060400\n", "0x8086\n", "0x06b8\n"));
             add("0000:00:1c.0/0000:02:00.0", wifi_9462);
         },
         "#1: " + i219 + "\n#2: " + wifi + detected,
         "$SYS/bus/pci/devices/0000:00:1c.0/class: No such file or directory\n0"},
        {"outside the tree",
         [&] {
             fs::create_directories(root / "devices" / "vmbus" / "0000:05:00.0");
             for (const auto& [name, value] : wifi_9462) write(root / "devices" / "vmbus" / "0000:05:00.0" / name, value);
             fs::create_directory_symlink("../../../devices/vmbus/0000:05:00.0",
                                          root / "bus" / "pci" / "devices" / "0000:05:00.0");
         },
         "#1: " + i219 + "\n#2: " + wifi + detected,
         "$SYS/bus/pci/devices/0000:00:1f.6/class: No such file or directory\n0"},
    };
    for (const Place& p : places) {
        reset();
        add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
        p.make();
        check_run_sysfs = root.string();
        check_run_databases = databases;
        for (bool cut : {false, true}) {
            short_listings = cut;
            Outcome got = run_main({"/v"});
            short_listings = false;
            std::string expected = verbose_listing + (cut ? p.cut : p.whole);
            if (std::size_t at = expected.find("$SYS"); at != std::string::npos) expected.replace(at, 4, root.string());
            EXPECT_EQ(got.output, expected) << p.where << (cut ? ", cut short" : "");
            EXPECT_EQ(got.status, 0) << p.where;
        }
    }
}

// A folder of the tree that is gone when it is opened, on every reading, is
// not there: the tree is read again, as one that moves, and then the listing
// goes on without it.
TEST_F(SysfsWalk, AFolderGoneWhenItIsOpenedIsNotThere) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    fs::create_directories(dir_of("0000:00:1c.5"));
    injected = {"open", fs::canonical(dir_of("0000:00:1c.5")).string(), ENOENT, true};
    pauses_ms.clear();
    std::vector<std::string> got = members();
    injected = {};
    EXPECT_EQ(got, std::vector<std::string>{i219});
    EXPECT_EQ(pauses_ms, (std::vector<long>{1, 2, 4, 8, 16}));
}

// A gone folder ends nothing but itself: a function after it by name, one
// that the bus does not list, still fails the open.
TEST_F(SysfsWalk, AFolderGoneWhenItIsOpenedLeavesItsSiblingsRead) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    fs::path parent = dir_of("0000:00:1c.0");
    for (const char* name : {"0000:01:00.1", "0000:01:00.0"}) fs::create_directories(parent / name);
    write(parent / "0000:01:00.1" / "class", "0x020000\n");
    injected = {"open", fs::canonical(parent / "0000:01:00.0").string(), ENOENT, true};
    std::vector<std::string> got = members();
    injected = {};
    EXPECT_EQ(got, std::vector<std::string>{"no set"});
}

// An entry gone when its type is asked for is a tree that moves: it is read again.
TEST_F(SysfsWalk, AnEntryGoneWhenItsTypeIsAskedIsReadAgain) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    untyped = true;
    injected = {"stat", dir_of("0000:00:1f.6").string(), ENOENT, false, 0};
    pauses_ms.clear();
    std::vector<std::string> got = members();
    untyped = false;
    int hits = injected.hits;
    injected = {};
    EXPECT_EQ(got, std::vector<std::string>{i219});
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(pauses_ms, std::vector<long>{1});
}

// "No PCI bus" is an empty set only where the device tree has no PCI either.
TEST_F(SysfsWalk, NoPciBusIsAnEmptySetOnlyWithoutPciDevices) {
    EXPECT_EQ(members(), std::vector<std::string>{}) << "an empty bus, empty roots";
    fs::remove_all(root / "bus" / "pci");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "no bus, but a PCI root";
    fs::remove_all(root / "devices" / "pci0000:00");
    fs::create_directories(root / "devices" / "platform");
    EXPECT_EQ(members(), std::vector<std::string>{}) << "no bus and no PCI root";
    fs::remove_all(root / "devices");
    EXPECT_EQ(members(), std::vector<std::string>{}) << "no bus and no device tree";
    write(root / "bus" / "pci", "");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a bus that cannot be listed";
    fs::remove_all(root / "bus");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "no sysfs";

    reset();
    fs::create_directories(dir_of("0000:00:1f.6"));
    EXPECT_EQ(members(), std::vector<std::string>{}) << "a folder without a class is no function";
    write(dir_of("0000:00:1f.6") / "class", "0x020000\n");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "an empty bus list beside a function";
    fs::remove_all(root / "bus" / "pci" / "devices");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "no bus list beside a function";
    fs::remove_all(root / "bus" / "pci");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "no bus beside a function";
    reset();
    fs::remove_all(root / "bus" / "pci" / "devices");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a bus without its list";
    fs::remove_all(root / "devices");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a bus without its list, and no PCI root";
}

// Every function of the device tree, behind bridges too, stands in the bus
// list: one that does not is a damaged or changing tree.
TEST_F(SysfsWalk, AFunctionMissingFromTheBusListFailsTheOpen) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    fs::create_directories(dir_of("0000:00:1c.5") / "0000:02:00.0");  // a bridge without attributes
    for (const char* other : {"platform", "system", "virtual", "LNXSYSTM:00", "breakpoint"}) {
        fs::create_directories(root / "devices" / other);
    }
    // What else sysfs keeps beside functions, in the root and in a bridge.
    for (const fs::path& dir : {root / "devices" / "pci0000:00", dir_of("0000:00:1c.5")}) {
        for (const char* file : {"uevent", "power", "firmware_node", "modalias", "resource"}) write(dir / file, "");
        fs::create_directories(dir / "pci_bus" / "0000:01");
    }
    write(dir_of("0000:00:1c.5") / "0000:02:00.0" / "vendor", "0x10ec\n");
    EXPECT_EQ(members(), std::vector<std::string>{i219}) << "a folder without a class is no function";
    write(dir_of("0000:00:1c.5") / "0000:02:00.0" / "class", "0x028000\n");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a function behind a bridge";
    fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:1c.5/0000:02:00.0",
                                 root / "bus" / "pci" / "devices" / "0000:02:00.0");
    write(dir_of("0000:00:1c.5") / "0000:02:00.0" / "device", "0x15bc\n");
    write(dir_of("0000:00:1c.5") / "0000:02:00.0" / "subsystem_vendor", "0x17aa\n");
    write(dir_of("0000:00:1c.5") / "0000:02:00.0" / "subsystem_device", "0x2292\n");
    EXPECT_EQ(members(), (std::vector<std::string>{i219, "Realtek Semiconductor Co., Ltd. Device 15bc"}));
    fs::create_directories(root / "devices" / "pci10000:e0" / "10000:e0:06.0");
    write(root / "devices" / "pci10000:e0" / "10000:e0:06.0" / "class", "0x010802\n");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a function of another root";
    fs::remove_all(root / "devices" / "pci10000:e0");
    // A root inside a function, as a volume management device has.
    fs::path nested = dir_of("0000:00:1f.6") / "pci10000:e0" / "10000:e0:06.0";
    fs::create_directories(nested);
    write(nested / "class", "0x010802\n");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a function of a nested root";
    fs::remove_all(dir_of("0000:00:1f.6") / "pci10000:e0");
    EXPECT_EQ(members().size(), 2u);
    // A folder of the tree that cannot be listed to its end.
    for (const fs::path& dir : {root / "devices", root / "devices" / "pci0000:00", dir_of("0000:00:1c.5")}) {
        injected = {"list", fs::canonical(dir).string(), EIO, true};
        std::vector<std::string> got = members();
        injected = {};
        EXPECT_EQ(got, std::vector<std::string>{"no set"}) << dir;
    }
    fs::remove(root / "bus" / "pci" / "devices" / "0000:00:1f.6");
    fs::remove_all(root / "devices" / "pci10000:e0");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "one link of several gone";
}

TEST_F(SysfsWalk, AnEntryThatCannotBeClassifiedFailsTheOpen) {
    const std::pair<const char*, std::string> classes[] = {
        {"short", "0x0280\n"}, {"long", "0x02800000\n"}, {"not hex", "0x02800g\n"},
        {"empty", ""}, {"no 0x", "028000\n"}, {"two newlines", "0x028000\n\n"},
        {"1x for 0x", "1x028000\n"}, {"missing", "-"}, {"NUL bytes for digits", std::string("0x0280\0\0\n", 9)},
    };
    for (const auto& [why, cls] : classes) {
        reset();
        add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
        add("0000:00:14.3", adapter(cls, "0x8086\n", "0x06f0\n"));
        EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << why;
    }
    reset();
    fs::create_directory_symlink("../../../devices/pci0000:00/gone",
                                 root / "bus" / "pci" / "devices" / "0000:00:14.3");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "dangling link";
    reset();
    add("not-an-address", adapter("0x028000\n", "0x8086\n", "0x06f0\n"));
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a name that is no PCI address";
}

TEST_F(SysfsWalk, AnAdapterWithoutAllFourIdsHasNoDescription) {
    const Attributes damaged[] = {
        adapter("0x028000\n", "-", "0x06f0\n"),
        adapter("0x028000\n", "0x8086\n", ""),
        adapter("0x028000\n", "0x80861\n", "0x06f0\n"),
        adapter("0x028000\n", "0x8086\n", "0x06g0\n"),
        adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "-"),
        adapter("0x028000\n", "0x8086\n", "0x06f0\n", "-", "0x02a4\n"),
        adapter("0x028000\n", "0x8086\n", "0x06f0\n", "-", "-"),  // a vanishing function
        adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x2a4\n"),
        adapter("0x028000\n", "0x8086\n", "0x06f0\n", "1x8086\n", "0x02a4\n"),
        adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n0x02a4\n"),
    };
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        char address[32];
        std::snprintf(address, sizeof address, "0000:%02zx:00.0", i + 1);
        add(address, damaged[i]);
    }
    add("0000:7f:00.0", adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n"));
    std::vector<std::string> expected(std::size(damaged), "unreadable");
    expected.push_back("Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)");
    EXPECT_EQ(members(), expected);
}

// An attribute is a regular file: a FIFO would block the run, a device never end.
TEST_F(SysfsWalk, OnlyARegularFileIsAnAttribute) {
    for (const char* attribute : {"class", "vendor", "subsystem_device"}) {
        for (const char* kind : {"fifo", "fed fifo", "device", "directory"}) {
            reset();
            add("0000:00:14.3", adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n"));
            fs::path path = dir_of("0000:00:14.3") / attribute;
            std::string value = read_file(path);
            fs::remove(path);
            int writer = -1;
            if (std::string(kind) == "fifo") {
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            } else if (std::string(kind) == "fed fifo") {
                // A writer that holds it open and has put a good value in it.
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
                ASSERT_EQ(::write(writer, value.data(), value.size()), static_cast<ssize_t>(value.size()));
            } else if (std::string(kind) == "device") {
                fs::create_symlink("/dev/null", path);
            } else {
                fs::create_directory(path);
            }
            std::vector<std::string> expected{std::string(attribute) == "class" ? "no set" : "unreadable"};
            EXPECT_EQ(members(), expected) << attribute << " as a " << kind;
            if (writer >= 0) ::close(writer);
        }
    }
}

// A listing that breaks off part way cannot tell every adapter.
TEST_F(SysfsWalk, AListingErrorPartWayFailsTheOpen) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    // The bus list's first piece, then an error before its end.
    injected = {"list", "*", EIO, true, 0, 1};
    std::vector<std::string> got = members();
    injected = {};
    EXPECT_EQ(got, std::vector<std::string>{"no set"});
    EXPECT_EQ(members().size(), 2u);
}

// Shapes of a device tree, each read whole: folders that look like roots or
// functions and are none, a second root after one that fails, a folder
// without a class beside a function that only the bus lists, and listings
// that cross each size at which the listing's buffer grows.
TEST_F(SysfsWalk, TreeShapesAreReadAsWhatTheyAre) {
    const std::string clean_i219 = verbose_listing + "#1: " + i219 + "\nSuccess\n1";
    auto trace = [&] {
        check_run_sysfs = root.string();
        check_run_databases = databases;
        return run_main({"/v"}).output;
    };
    auto function_at = [&](const fs::path& dir, const std::string& cls) {
        fs::create_directories(dir);
        for (const auto& [name, value] : adapter(cls, "0x8086\n", "0x15bc\n")) write(dir / name, value);
    };
    struct Shape {
        const char* what;
        std::function<void()> make;
        std::string output;  // $SYS: the fake sysfs
    };
    const Shape shapes[] = {
        // Only pci* in /sys/devices is a root.
        {"a pc* folder that is no root",
         [&] { function_at(root / "devices" / "pcmcia_socket" / "0000:05:00.0", "0x028000\n"); }, clean_i219},
        {"a pcspkr folder", [&] { function_at(root / "devices" / "pcspkr" / "0000:05:00.0", "0x028000\n"); }, clean_i219},
        // A bridge's pci_bus folder holds no function.
        {"a pci_bus folder in a function",
         [&] {
             fs::create_directories(dir_of("0000:00:1f.6") / "pci_bus" / "0000:01" / "power");
             write(dir_of("0000:00:1f.6") / "pci_bus" / "0000:01" / "cpuaffinity", "ff\n");
         },
         clean_i219},
        {"a file named class in a root", [&] { write(root / "devices" / "pci0000:00" / "class", "0x028000\n"); },
         clean_i219},
        // In a function's folder only PCI addresses and roots are entered.
        {"a pcmcia_socket folder in a function, holding a folder named as a function",
         [&] { function_at(dir_of("0000:00:1f.6") / "pcmcia_socket" / "0000:07:00.0", "0x028000\n"); }, clean_i219},
        {"a pci_extra folder in a function, holding a class",
         [&] {
             fs::create_directories(dir_of("0000:00:1f.6") / "pci_extra");
             write(dir_of("0000:00:1f.6") / "pci_extra" / "class", "0x028000\n");
         },
         clean_i219},
        // Only base class 02 is a network controller's.
        {"a class whose base byte differs from a network controller's in its high nibble",
         [&] { add("0000:00:14.3", adapter("0x128000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n")); },
         clean_i219},
        {"a file named class in /sys/devices", [&] { write(root / "devices" / "class", "0x028000\n"); }, clean_i219},
        {"a second root after one that fails",
         [&] {
             write(dir_of("0000:00:1f.6") / "class", "0x02\n");
             function_at(root / "devices" / "pci0001:00" / "0001:00:00.0", "0x020000\n");
             fs::create_directory_symlink("../../../devices/pci0001:00/0001:00:00.0",
                                          root / "bus" / "pci" / "devices" / "0001:00:00.0");
         },
         verbose_listing + "$SYS/devices/pci0000:00/0000:00:1f.6/class: not 0x and 6 hex digits\n0"},
        {"a folder without a class after a function that only the bus lists",
         [&] {
             fs::create_directories(dir_of("0000:05:00.0"));
             function_at(root / "devices" / "vmbus" / "0000:03:00.0", "0x020000\n");
             fs::create_directory_symlink("../../../devices/vmbus/0000:03:00.0",
                                          root / "bus" / "pci" / "devices" / "0000:03:00.0");
         },
         verbose_listing + "#1: " + i219 + "\n#2: " + i219 + "\nSuccess\n1"},
        {"a folder without a class that the bus lists",
         [&] {
             fs::create_directories(dir_of("0000:05:00.0"));
             fs::create_directory_symlink("../../../devices/pci0000:00/0000:05:00.0",
                                          root / "bus" / "pci" / "devices" / "0000:05:00.0");
         },
         verbose_listing + "$SYS/devices/pci0000:00/0000:05:00.0/class: No such file or directory\n0"},
    };
    for (const Shape& shape : shapes) {
        reset();
        add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
        shape.make();
        std::string expected = shape.output;
        if (std::size_t at = expected.find("$SYS"); at != std::string::npos) expected.replace(at, 4, root.string());
        EXPECT_EQ(trace(), expected) << shape.what;
        untyped = true;
        EXPECT_EQ(trace(), expected) << shape.what << ", without entry types";
        untyped = false;
    }
    // Entries of long names, up to the longest, one more at a time, in a root
    // and in a function's folder: the listing's buffer grows at 2 KiB short
    // of 4, 12 and 28 KiB, and every size, with every room left in it, reads
    // the same.
    reset();
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    for (int n = 0; n < 130; ++n) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "%04d", n);
        std::size_t length = 196 + static_cast<std::size_t>(n * 37 % 56);
        write(root / "devices" / "pci0000:00" / (std::string(length, 'r') + tail), "");
        write(dir_of("0000:00:1f.6") / (std::string(length, 'f') + tail), "");
        ASSERT_EQ(trace(), clean_i219) << n + 1 << " long names";
    }
}

// Where the walk cannot tell what it meets it fails, and of two such places it
// names the first: by name, whatever order the file system lists them in,
// and by address among the functions.
TEST_F(SysfsWalk, TheWalkFailsWhereItCannotTellAndNamesTheFirstPlace) {
    auto function_at = [&](const fs::path& dir, const Attributes& attributes, bool on_bus) {
        fs::create_directories(dir);
        for (const auto& [name, value] : attributes) write(dir / name, value);
        if (on_bus) {
            fs::create_directory_symlink(fs::relative(dir, root / "bus" / "pci" / "devices"),
                                         root / "bus" / "pci" / "devices" / dir.filename());
        }
    };
    const Attributes wifi_9462 = adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n");
    const Attributes ethernet = adapter("0x020000\n", "0x8086\n", "0x15bc\n");
    struct Case {
        const char* what;
        std::function<void()> make;
        InjectedFault fault;  // its path in the fake sysfs
        bool untyped;
        std::string output;  // $SYS: the fake sysfs
    };
    const Case cases[] = {
        {"a root whose type cannot be told, before one that can",
         [&] {
             function_at(root / "devices" / "pci0000:00" / "0000:00:14.3", wifi_9462, false);
             function_at(root / "devices" / "pci0000:01" / "0000:01:00.0", ethernet, true);
         },
         {"stat", "devices/pci0000:00", EACCES, true}, true,
         verbose_listing + "$SYS/devices/pci0000:00: Permission denied\n0"},
        {"the PCI bus that cannot be asked for, without a bus list or a root",
         [&] {
             fs::remove_all(root / "bus" / "pci" / "devices");
             fs::remove_all(root / "devices" / "pci0000:00");
         },
         {"stat", "bus/pci", EACCES, true}, false,
         verbose_listing + "$SYS/bus/pci/devices: No such file or directory\n0"},
        {"bus entries that are no PCI address",
         [&] {
             function_at(dir_of("0000:00:1f.6"), ethernet, true);
             for (char c = 'z'; c >= 'a'; --c) {
                 fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:1f.6",
                                              root / "bus" / "pci" / "devices" / std::string(2, c));
             }
         },
         {}, false, verbose_listing + "$SYS/bus/pci/devices/aa: not a PCI address\n0"},
        {"functions without a class that the bus lists, one behind a bridge",
         [&] {
             function_at(dir_of("0000:00:1c.0"), ethernet, true);
             function_at(dir_of("0000:00:1c.0") / "0000:01:00.0", {}, true);
             function_at(dir_of("0000:06:00.0"), {}, true);
             function_at(dir_of("0000:05:00.0"), {}, true);
             function_at(dir_of("0000:00:1f.0"), {}, true);
         },
         {}, false, verbose_listing + "$SYS/devices/pci0000:00/0000:00:1f.0/class: No such file or directory\n0"},
        {"functions that each have a damaged class, the first by name named",
         [&] {
             for (const char* bus : {"09", "03", "07", "01", "05"}) {
                 function_at(dir_of("0000:" + std::string(bus) + ":00.0"), adapter("0x02000\n", "0x8086\n", "0x15bc\n"),
                             true);
             }
         },
         {}, false,
         verbose_listing + "$SYS/devices/pci0000:00/0000:01:00.0/class: not 0x and 6 hex digits\n0"},
        {"roots that each hold a damaged function, the first by name named",
         [&] {
             for (const char* domain : {"0009", "0003", "0007", "0001", "0005"}) {
                 function_at(root / "devices" / ("pci" + std::string(domain) + ":00") /
                                 (std::string(domain) + ":00:00.0"),
                             adapter("0x02000\n", "0x8086\n", "0x15bc\n"), true);
             }
         },
         {}, false,
         verbose_listing + "$SYS/devices/pci0001:00/0001:00:00.0/class: not 0x and 6 hex digits\n0"},
        {"roots whose type cannot be told",
         [&] {
             for (const char* domain : {"0009", "0003", "0007", "0001", "0005"}) {
                 function_at(root / "devices" / ("pci" + std::string(domain) + ":00") /
                                 (std::string(domain) + ":00:00.0"),
                             ethernet, true);
             }
         },
         {"stat", "devices/pci*", EACCES, true}, true, verbose_listing + "$SYS/devices/pci0000:00: Permission denied\n0"},
        {"folders in a function whose type cannot be told",
         [&] {
             function_at(dir_of("0000:00:1f.6"), ethernet, true);
             for (const char* bus : {"09", "03", "07", "01", "05"}) {
                 fs::create_directories(dir_of("0000:00:1f.6") / ("0000:" + std::string(bus) + ":00.0"));
             }
         },
         {"stat", "devices/pci0000:00/0000:00:1f.6/0000:*", EACCES, true}, true,
         verbose_listing + "$SYS/devices/pci0000:00/0000:00:1f.6/0000:01:00.0: Permission denied\n0"},
    };
    for (const Case& c : cases) {
        reset();
        c.make();
        injected = c.fault;
        if (!injected.path.empty()) injected.path = (root / injected.path).string();
        untyped = c.untyped;
        check_run_sysfs = root.string();
        check_run_databases = databases;
        std::string got = run_main({"/v"}).output;
        injected = {};
        untyped = false;
        std::string expected = c.output;
        if (std::size_t at = expected.find("$SYS"); at != std::string::npos) expected.replace(at, 4, root.string());
        EXPECT_EQ(got, expected) << c.what;
    }
}

// A function whose class is missing for a moment, as when the kernel is
// still making its folder, is read again: no damage.
TEST_F(SysfsWalk, AFunctionWhoseClassIsMissingForAMomentIsReadAgain) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    add("0000:00:14.3", adapter("-", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n"));
    pauses_ms.clear();
    at_pause = [&] { write(dir_of("0000:00:14.3") / "class", "0x028000\n"); };
    std::vector<std::string> got = members();
    at_pause = nullptr;
    EXPECT_EQ(got, (std::vector<std::string>{"Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)", i219}));
    EXPECT_EQ(pauses_ms, std::vector<long>{1});
}

// Listing a folder ends, for an empty one, one of many long names, and a
// whole tree.
TEST_F(SysfsWalk, ListingEnds) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    fs::create_directories(root / "devices" / "empty");
    for (int n = 0; n < 200; ++n) write(dir_of("0000:00:1f.6") / (std::string(240, 'x') + std::to_string(n)), "");
    EXPECT_TRUE(ends_within(std::chrono::seconds(5), [&] { members(); }));
    untyped = true;
    EXPECT_TRUE(ends_within(std::chrono::seconds(5), [&] { members(); }));
    untyped = false;
}

}  // namespace

// The bus list and the device tree are opened only as folders: a FIFO in
// their place would block the open.
TEST_F(SysfsWalk, AFifoInPlaceOfAFolderOfTheTreeFailsTheOpen) {
    for (const char* place : {"bus/pci/devices", "devices"}) {
        reset();
        add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
        fs::path folder = root / place;
        fs::remove_all(folder);
        ASSERT_EQ(mkfifo(folder.c_str(), 0600), 0);
        EXPECT_TRUE(ends_within(std::chrono::seconds(5), [&] {
            if (members() != std::vector<std::string>{"no set"}) _exit(1);
        })) << folder;
    }
}
