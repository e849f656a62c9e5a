// The Linux enumeration over fixture trees and databases: the listing read
// again while the bus moves, the database that names the adapters, and the
// descriptions that fit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "linux_fixture.h"
#include "pci_ids_lines.h"

namespace {

using LinuxAdapterSet = LinuxLayer;

// A listing that disagrees is read again, six times in all, 1, 2, 4, 8 and
// 16 ms apart: a bus that moves is given tens of milliseconds, no more.
TEST_F(LinuxAdapterSet, AListingThatStaysInconsistentIsReadSixTimesWithinTensOfMilliseconds) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    fs::create_directories(dir_of("0000:00:14.3"));
    write(dir_of("0000:00:14.3") / "class", "0x028000\n");
    // The calls that list the bus while the set is opened, and what it holds.
    std::vector<std::string> got;
    auto bus_listings = [&] {
        counted_in = fs::canonical(root / "bus" / "pci" / "devices").string();
        calls_made.clear();
        counting_calls = true;
        got = members();
        counting_calls = false;
        counted_in.clear();
        return calls_made["getdents64"];
    };
    pauses_ms.clear();
    auto start = std::chrono::steady_clock::now();
    int listings = bus_listings();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(got, std::vector<std::string>{"no set"});
    EXPECT_EQ(listings, 12) << "each of six listings of the bus reads it, then its end";
    EXPECT_EQ(pauses_ms, (std::vector<long>{1, 2, 4, 8, 16}));
    EXPECT_GE(ms, 31.0);
    EXPECT_LT(ms, 100.0) << "tens of milliseconds";
    // A function that vanished for good is read no more often.
    reset();
    add("0000:00:14.3", adapter("0x028000\n", "-", "0x06f0\n"));
    EXPECT_EQ(bus_listings(), 12);
    EXPECT_EQ(got, std::vector<std::string>{"unreadable"});
    // So is a link of the bus that leads nowhere.
    reset();
    fs::create_directory_symlink("../../../devices/pci0000:00/gone", root / "bus" / "pci" / "devices" / "0000:00:14.3");
    EXPECT_EQ(bus_listings(), 12);
    EXPECT_EQ(got, std::vector<std::string>{"no set"});
    // Any other error fails the open at once.
    for (const fs::path& folder : {root / "devices", root / "devices" / "pci0000:00"}) {
        injected = {"list", fs::canonical(folder).string(), EIO, true};
        EXPECT_EQ(bus_listings(), 2) << folder;
        EXPECT_EQ(got, std::vector<std::string>{"no set"}) << folder;
        injected = {};
    }
}

// Damage that stays is not read again: the open fails at once, with no pause.
TEST_F(LinuxAdapterSet, LastingDamageFailsTheOpenWithoutAPause) {
    const std::pair<const char*, std::function<void()>> damage[] = {
        {"a bus entry that is no PCI address",
         [&] { fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:1f.6",
                                            root / "bus" / "pci" / "devices" / "0000:00:1f"); }},
        {"a root that cannot be opened",
         [&] {
             injected = {"open", fs::canonical(root / "devices" / "pci0000:00").string(), EIO, true};
         }},
        // Opening it without O_DIRECTORY would wait for a writer.
        {"a bus entry that is a FIFO", [&] { ASSERT_EQ(mkfifo((root / "bus" / "pci" / "devices" / "0000:00:14.3").c_str(), 0600), 0); }},
        {"no bus list and no buses", [&] { fs::remove_all(root / "bus"); }},
        {"a class that is no class", [&] { write(dir_of("0000:00:1f.6") / "class", "0x0200\n"); }},
    };
    for (const auto& [why, damage_it] : damage) {
        reset();
        add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
        damage_it();
        pauses_ms.clear();
        std::vector<std::string> got = members();
        injected = {};
        EXPECT_EQ(got, std::vector<std::string>{"no set"}) << why;
        EXPECT_EQ(pauses_ms, std::vector<long>{}) << why;
    }
}

// An interrupted read or listing is made again, in sysfs and the database alike.
TEST_F(LinuxAdapterSet, InterruptedReadsAreMadeAgain) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    const std::string realtek = "Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter";
    for (const fs::path& path : {dir_of("0000:00:14.3") / "class", dir_of("0000:00:14.3") / "subsystem_device",
                                 top / "pci.ids", dir_of("0000:00:14.3"), root / "bus" / "pci" / "devices"}) {
        injected = {"read list", fs::canonical(path).string(), EINTR, false, 0, 0, 3};
        std::vector<std::string> got = members();
        EXPECT_EQ(injected.hits, 3) << path << " was not read";
        injected = {};
        EXPECT_EQ(got, std::vector<std::string>{realtek}) << path;
    }
    // An empty attribute, read again, is empty: the error of the interrupted
    // read is not taken for the next one's.
    write(dir_of("0000:00:14.3") / "vendor", "");
    injected = {"read", fs::canonical(dir_of("0000:00:14.3") / "vendor").string(), EINTR};
    std::vector<std::string> got = members();
    injected = {};
    EXPECT_EQ(got, std::vector<std::string>{"unreadable"});
}

TEST_F(LinuxAdapterSet, AReadErrorOfAnAttributeOrTheDatabaseFails) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    auto members_failing = [&](const fs::path& path, int after) {
        injected = {"read", path.string(), EIO, true, 0, after};
        std::vector<std::string> got = members();
        injected = {};
        return got;
    };
    EXPECT_EQ(members_failing(dir_of("0000:00:14.3") / "subsystem_vendor", 0), std::vector<std::string>{"unreadable"});
    EXPECT_EQ(members_failing(dir_of("0000:00:14.3") / "class", 0), std::vector<std::string>{"no set"});
    // Part way through a database of more than one read piece.
    std::string big = database;
    while (big.size() < 3 * pci_ids_piece) big += "# padding of a large database\n";
    write(top / "big.ids", big);
    use({(top / "big.ids").string()});
    EXPECT_EQ(members(), std::vector<std::string>{"Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter"});
    EXPECT_EQ(members_failing(top / "big.ids", 2), std::vector<std::string>{"unreadable"});
}

// Only a database that is not there makes way for the next path.
TEST_F(LinuxAdapterSet, TheFirstDatabaseThatIsThereIsUsed) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    write(top / "other.ids", "10ec  Other\n\tc821  Name\n" + classes);
    write(top / "file", "");
    fs::create_symlink("loop", top / "loop");
    const std::string other = (top / "other.ids").string(), system = (top / "pci.ids").string();
    const std::string realtek = "Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{other, system}, "Other Name"},
        {{system, other}, realtek},
        {{(top / "missing.ids").string(), other, system}, "Other Name"},
        {{(top / "missing" / "pci.ids").string(), other}, "Other Name"},
        {{(top / "file" / "pci.ids").string(), other}, "Other Name"},  // ENOTDIR
        {{(top / "missing.ids").string()}, "unreadable"},
        {{}, "unreadable"},
        {{(top / "loop").string(), other}, "unreadable"},  // ELOOP
        {{top.string(), other}, "unreadable"},  // a directory
        {{(top / "loop" / "pci.ids").string(), other}, "unreadable"},
    };
    for (const auto& [paths, expected] : cases) {
        use(paths);
        EXPECT_EQ(members(), std::vector<std::string>{expected}) << paths.size() << " paths, first " << (paths.empty() ? "" : paths[0]);
    }
    write(top / "broken.ids", "10ec  Other\n\t\t\tbroken\n" + classes);
    use({(top / "broken.ids").string(), system});
    EXPECT_EQ(members(), std::vector<std::string>{"unreadable"}) << "a damaged database is not passed over";
}

// Only a regular file is read: a FIFO would block, a device would never end.
TEST_F(LinuxAdapterSet, OnlyARegularFileIsADatabase) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    ASSERT_EQ(mkfifo((top / "fifo").c_str(), 0600), 0);
    for (const std::string& path : {(top / "fifo").string(), std::string("/dev/zero"), top.string()}) {
        use({path, (top / "pci.ids").string()});
        EXPECT_EQ(members(), std::vector<std::string>{"unreadable"}) << path;
    }
    // A FIFO that a writer holds open, with a whole database in it.
    int writer = ::open((top / "fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string text = database;
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    use({(top / "fifo").string()});
    EXPECT_EQ(members(), std::vector<std::string>{"unreadable"}) << "a fed FIFO";
    ::close(writer);
}

// The database is read only for adapters whose IDs were read, and never
// stands in for them.
TEST_F(LinuxAdapterSet, NoDatabaseIsNeededWithoutAdapters) {
    use({(top / "missing.ids").string()});
    EXPECT_EQ(members(), std::vector<std::string>{});
    add("0000:00:14.3", adapter("0x028000\n", "-", "0xc821\n"));
    EXPECT_EQ(members(), std::vector<std::string>{"unreadable"});
}

TEST_F(LinuxAdapterSet, DescriptionsLongerThanTheBufferAreRefused) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    add("0000:00:1f.6", adapter("0x020000\n", "0x10ec\n", "0xc822\n"));
    // "V " + device name: 511 units fit in 1024 bytes with the terminator; 512 do not.
    write(top / "long.ids", "10ec  V\n\tc821  " + std::string(509, 'x') + "\n\tc822  " +
                                std::string(510, 'y') + "\n" + classes);
    use({(top / "long.ids").string()});
    NetworkAdapters set;
    std::u16string why;
    ASSERT_TRUE(read_network_adapters(root.string(), databases, set.adapters, why));
    DescriptionBuffer description;
    PciIds ids;
    ASSERT_EQ(read_adapter_description(set, 0, description, ids, why), AdapterRead::described);
    EXPECT_EQ(std::u16string(description), u"V " + std::u16string(509, u'x'));
    EXPECT_EQ(ids.device, 0xc821);
    EXPECT_EQ(read_adapter_description(set, 1, description, ids, why), AdapterRead::failed);
    EXPECT_EQ(read_adapter_description(set, 2, description, ids, why), AdapterRead::end);
}

}  // namespace
