// The check run over the Linux enumeration, on fixture trees and databases:
// whole outputs and exit statuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "linux_fixture.h"
#include "run_main.h"

namespace {

using LinuxCheckRun = LinuxLayer;

// Every place that the walk and the database read make a system call, each
// call that they make there, each kind of error, once or every time: the
// program's whole output and exit status. A fault that shows a name gone
// (ENOENT, ENODEV) where functions come and go is read again, and once
// gone it leaves the answer whole; one that lasts, or any other error, fails
// with the line that names the place and the system's text. An interrupted
// call is made again.
TEST_F(LinuxCheckRun, EveryFaultOfEveryPlaceGetsItsAnswer) {
    // A function in the root, one behind a bridge, one that only the bus lists.
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    add("0000:00:1c.0", adapter("0x060400\n", "0x8086\n", "0x02b8\n"));
    const fs::path bridge = dir_of("0000:00:1c.0"), function = bridge / "0000:02:00.0";
    fs::create_directories(function);
    for (const auto& [name, value] : adapter("0x028000\n", "0x8086\n", "0x2723\n", "0x8086\n", "0x0084\n")) {
        write(function / name, value);
    }
    const fs::path bus = root / "bus" / "pci" / "devices";
    fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:1c.0/0000:02:00.0", bus / "0000:02:00.0");
    const fs::path linked = root / "devices" / "vmbus" / "0000:03:00.0";
    fs::create_directories(linked);
    for (const auto& [name, value] : adapter("0x020000\n", "0x10ec\n", "0x8168\n", "0x1043\n", "0x8432\n")) {
        write(linked / name, value);
    }
    fs::create_directory_symlink("../../../devices/vmbus/0000:03:00.0", bus / "0000:03:00.0");
    const fs::path db = top / "table.ids";
    write(db, "10ec  Realtek Semiconductor Co., Ltd.\n\t8168  RTL8111/8168 PCI Express Gigabit Ethernet controller\n"
              "8086  Intel Corporation\n\t15bc  Ethernet Connection (7) I219-V\n\t2723  Wi-Fi 6 AX200\n" + classes);
    check_run_sysfs = root.string();
    check_run_databases = {db.string()};

    const std::string first = "#1: " + i219 + "\n";
    const std::string clean = verbose_listing + first + "#2: Intel Corporation Wi-Fi 6 AX200\n"
                              "#3: Realtek Semiconductor Co., Ltd. RTL8111/8168 PCI Express Gigabit Ethernet controller\n"
                              "Success\n1";
    ASSERT_EQ(run_main({"/v"}).output, clean);

    // What a name gone does at a place, the first time and every time; where
    // the call reaches it by another path (a descriptor opened through a
    // link), and the line that a lasting loss gives where it is not the
    // place's own.
    enum Gone { read_again, fails };
    struct Call {
        const char* call;
        Gone once, always;
        fs::path reached = {};
        std::string lasting = "";
    };
    struct Site {
        const char* what;
        fs::path path;
        std::vector<Call> calls;
        std::string before = "";  // the adapters that the trace shows before the failure
    };
    const Call listed = {"list", read_again, fails};  // a folder listed part way
    const std::string not_on_bus = bridge.string() + ": not in " + bus.string();
    const std::vector<Site> sites = {
        // Without it, the tree's functions are missing from the bus.
        {"the bus list", bus, {{"open", read_again, fails, {}, not_on_bus}, listed}},
        {"a bus entry", bus / "0000:03:00.0", {{"open", read_again, fails}, {"list", read_again, fails, linked}}},
        // Without a device tree, the bus list tells every function.
        {"the device tree", root / "devices", {{"open", read_again, read_again}, listed}},
        {"a root", root / "devices" / "pci0000:00", {{"open", read_again, fails}, listed, {"stat", read_again, fails}}},
        // A folder of the tree that is gone is not there; what the bus lists in
        // it is read through the bus's links.
        {"a bridge", bridge, {{"open", read_again, read_again}, listed, {"stat", read_again, read_again}}},
        {"a function's folder", function, {{"open", read_again, read_again}, listed, {"stat", read_again, read_again}}},
        {"a class", function / "class", {{"open", read_again, fails}, {"read", read_again, fails}, {"stat", read_again, fails}}},
        {"a vendor", function / "vendor", {{"open", read_again, fails}, {"read", read_again, fails}, {"stat", read_again, fails}},
         first},
        {"a device", function / "device", {{"open", read_again, fails}, {"read", read_again, fails}}, first},
        {"a subsystem vendor", function / "subsystem_vendor", {{"open", read_again, fails}, {"read", read_again, fails}},
         first},
        {"a subsystem device", function / "subsystem_device", {{"open", read_again, fails}, {"read", read_again, fails}},
         first},
        // A database is no listing that moves.
        {"the database", db, {{"open", fails, fails}, {"read", fails, fails}}},
    };
    for (const Site& site : sites) {
        for (const Call& call : site.calls) {
            for (int error : {ENOENT, ENODEV, EACCES, EIO, EINTR}) {
                for (bool always : {false, true}) {
                    bool gone = error == ENOENT || error == ENODEV;
                    std::string text = std::strerror(error);
                    if (site.path == db && call.call == std::string("open") && error == ENOENT) {
                        text = "no PCI ID database";
                    }
                    std::string expected = verbose_listing + site.before + site.path.string() + ": " + text + "\n0";
                    if (gone && always && !call.lasting.empty()) expected = verbose_listing + call.lasting + "\n0";
                    if (error == EINTR && !always) expected = clean;
                    if (gone && (always ? call.always : call.once) == read_again) expected = clean;

                    fs::path reached = call.reached.empty() ? site.path : call.reached;
                    injected = {call.call, reached.string(), error, always, 0};
                    untyped = call.call == std::string("stat");
                    Outcome got = run_main({"/v"});
                    untyped = false;
                    std::string row = std::string(site.what) + ", " + call.call + ": " + text +
                                      (always ? ", every time" : ", once");
                    EXPECT_GT(injected.hits, 0) << row << ": the place was not reached";
                    injected = {};
                    EXPECT_EQ(got.output, expected) << row;
                    EXPECT_EQ(got.status, expected.back() - '0') << row;
                }
            }
        }
    }
    EXPECT_EQ(run_main({"/v"}).output, clean) << "a row left a fault behind";
}

// On Linux the description is the database's name for the device ID, which
// may be named after one of the modules it carries: for a device that the
// known variants list, the IDs alone decide, and the trace shows them where
// they decide against the words. Elsewhere the words decide, as on Windows.
TEST_F(LinuxCheckRun, TheIdsDecideForAListedDevice) {
    struct Case {
        const char* what;
        const char* device;
        const char* subdevice;
        std::string output;
    };
    const Case cases[] = {
        {"named a 9462, a 9560 by its IDs", "0xa370\n", "0x0034\n",
         "#1: Intel Corporation Wireless-AC 9462\nHardware ID: PCI\\VEN_8086&DEV_A370&SUBSYS_00348086\nSuccess\n1"},
        {"named otherwise, a 9462 by its IDs", "0xa370\n", "0x02a4\n",
         "#1: Intel Corporation Wireless-AC 9462 (Cannon Point-LP CNVi [Wireless-AC])\n"
         "Blacklisted device (Intel, 9462) detected.\n0"},
        {"a device that no variant lists, by its words", "0x1234\n", "0x0034\n",
         "#1: Intel Corporation Wireless-AC 9462 of another maker\nBlacklisted device (Intel, 9462) detected.\n0"},
    };
    for (const Case& c : cases) {
        reset();
        write(top / "named.ids", "8086  Intel Corporation\n\t1234  Wireless-AC 9462 of another maker\n"
                                 "\ta370  Wireless-AC 9462\n\t\t8086 02a4  Cannon Point-LP CNVi [Wireless-AC]\n" +
                                     classes);
        check_run_sysfs = root.string();
        check_run_databases = {(top / "named.ids").string()};
        add("0000:00:14.3", adapter("0x028000\n", "0x8086\n", c.device, "0x8086\n", c.subdevice));
        Outcome got = run_main({"/v"});
        EXPECT_EQ(got.output, verbose_listing + c.output) << c.what;
        EXPECT_EQ(got.status, c.output.back() - '0') << c.what;
    }
}

}  // namespace
