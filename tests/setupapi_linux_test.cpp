// The Linux layer against fixture sysfs trees and fixture databases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <dirent.h>
#include <cerrno>

#include <sys/stat.h>
#include <cstdio>

#include "setupapi_linux.h"
#include "setupapi_subset.h"
#include "trace.h"

namespace fs = std::filesystem;

// readdir, with a failure on demand: the test links with --wrap=readdir.
int readdir_fails_after = -1;  // calls that succeed before one fails; -1: none fails
// With --wrap, the linker sends calls of readdir to __wrap_readdir and binds __real_readdir to the
// C library's own. Both need C linkage, or their names would not match.
extern "C" dirent* __real_readdir(DIR* dir);
extern "C" dirent* __wrap_readdir(DIR* dir) {
    if (readdir_fails_after == 0) {
        // readdir returns null at the end of a directory too; only errno tells a failure from the
        // end, so it must be set here.
        errno = EIO;
        return nullptr;
    }
    // Stops at 0, so after the first failure each later call fails too, until the test puts back
    // -1. A value of 2 lets two calls through and fails the third.
    if (readdir_fails_after > 0) --readdir_fails_after;
    return __real_readdir(dir);
}

namespace {

// Vendors start at the margin, their devices after one tab, and subsystems after two tabs with
// subvendor and subdevice. The class line closes the list.
const char* const database =
    "10ec  Realtek Semiconductor Co., Ltd.\n"
    "\tc821  RTL8821CE 802.11ac PCIe Wireless Network Adapter\n"
    "8086  Intel Corporation\n"
    "\t06f0  Comet Lake PCH CNVi WiFi\n"
    "\t\t8086 02a4  Wireless-AC 9462\n"
    "\t15bc  Ethernet Connection (7) I219-V\n"
    "C 02  Network controller\n";
// Appended to the databases that tests write themselves and expect to be read in full.
const std::string classes = "C 02  Network controller\n";

using Attributes = std::map<std::string, std::string>;

// Values are the exact file contents, newline included, so tests can pass malformed ones. An empty
// subsystem argument leaves that file out, whereas an empty class, vendor or device makes an empty
// file.
Attributes adapter(const std::string& cls, const std::string& vendor, const std::string& device,
                   const std::string& subvendor = "", const std::string& subdevice = "") {
    Attributes a = {{"class", cls}, {"vendor", vendor}, {"device", device}};
    if (!subvendor.empty()) a["subsystem_vendor"] = subvendor;
    if (!subdevice.empty()) a["subsystem_device"] = subdevice;
    return a;
}

// Gives each test a sysfs tree and a database of its own in a temporary directory and points the
// layer at them. Tests add devices, then mostly compare the result of members(), which runs the
// whole sequence from open to destroy.
class LinuxLayer : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the string must be writable and is the directory's
        // real name only after the call.
        std::string templ = (fs::temp_directory_path() / "adapter_check_XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        top = templ;
        root = top / "sys";
        // An existing but empty device list is the starting point: a machine with a PCI bus and
        // nothing on it.
        fs::create_directories(root / "bus" / "pci" / "devices");
        fs::create_directories(root / "devices" / "pci0000:00");
        write(top / "pci.ids", database);
        use({(top / "pci.ids").string()});
    }
    // remove_all deletes symbolic links themselves and does not follow them.
    void TearDown() override { fs::remove_all(top); }
    // Starts again with an empty tree under a new name, so that one test can go through many
    // cases. It also puts the database list back to pci.ids alone.
    void reset() {
        TearDown();
        SetUp();
    }

    static void write(const fs::path& path, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the layer reads it. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << text;
    }

    // Replaces the whole list; the order is the order in which the databases are tried. The sysfs
    // root stays that of the current tree.
    void use(const std::vector<std::string>& databases) {
        set_setupapi_sources(root.string(), databases);
    }

    // A device directory, linked from the bus as sysfs does.
    void add(const std::string& name, const Attributes& attributes) {
        fs::path dir = root / "devices" / "pci0000:00" / name;
        fs::create_directories(dir);
        for (const auto& [attribute, value] : attributes) write(dir / attribute, value);
        // The target is relative to the link's own directory: three steps up from bus/pci/devices
        // is the root, and from there it goes down into devices.
        fs::create_directory_symlink("../../../devices/pci0000:00/" + name,
                                     root / "bus" / "pci" / "devices" / name);
    }

    // The one combination of arguments that the layer is expected to accept.
    static HDEVINFO open() {
        return SetupDiGetClassDevsW(&GUID_DEVCLASS_NET, L"PCI", nullptr, DIGCF_PRESENT);
    }

    // Every member's description, or "error N" where it cannot be read;
    // "no set" when the open fails.
    static std::vector<std::string> members() {
        HDEVINFO set = open();
        if (set == INVALID_HANDLE_VALUE) return {"no set"};
        std::vector<std::string> out;
        SP_DEVINFO_DATA record{};
        // Must be set before the first fetch, which refuses any other size.
        record.cbSize = sizeof record;
        DWORD index = 0;
        for (; SetupDiEnumDeviceInfo(set, index, &record); ++index) {
            // Cleared for each member, so that nothing of a longer description before it can be
            // taken for part of this one.
            BYTE buffer[1024] = {};
            DWORD type = 0, required = 0;
            if (SetupDiGetDeviceRegistryPropertyW(set, &record, SPDRP_DEVICEDESC, &type, buffer,
                                                  sizeof buffer, &required)) {
                EXPECT_EQ(type, REG_SZ);
                std::u16string text(reinterpret_cast<const char16_t*>(buffer));
                // The size counts bytes and includes one terminator: "Other Name" has 10 units, so
                // 22 bytes. Since the text was read up to its first zero, this also catches a zero
                // inside it.
                EXPECT_EQ(required, (text.size() + 1) * 2);
                out.push_back(utf8_from_utf16(text));
            } else {
                // The member still takes its place in the result, so a test sees which adapter has
                // no description.
                out.push_back("error " + std::to_string(GetLastError()));
            }
        }
        // The loop ends on any refusal; this shows that it was the end of the list and not an
        // error that cut it short. Nothing may set the last error between the two.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
        EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
        return out;
    }

    fs::path top, root;
};

const std::string not_found = "error " + std::to_string(ERROR_FILE_NOT_FOUND);
const std::string invalid_data = "error " + std::to_string(ERROR_INVALID_DATA);

TEST_F(LinuxLayer, ServesOnlyPresentPciNetworkAdaptersOfTheNetClass) {
    // A matching adapter is present, so a refusal below cannot come from an empty bus.
    add("0000:00:14.3", adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n"));
    const GUID display = {0x4d36e968, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    struct Open {
        const GUID* guid;
        PCWSTR enumerator;
        DWORD flags;
    };
    // Each row differs from the accepted open in one argument only, so each shows that this
    // argument is checked by itself. The enumerator is matched exactly, in case and in length.
    const Open refused[] = {
        {&display, L"PCI", DIGCF_PRESENT}, {nullptr, L"PCI", DIGCF_PRESENT},
        {&GUID_DEVCLASS_NET, L"pci", DIGCF_PRESENT}, {&GUID_DEVCLASS_NET, L"PCI ", DIGCF_PRESENT},
        {&GUID_DEVCLASS_NET, L"USB", DIGCF_PRESENT}, {&GUID_DEVCLASS_NET, nullptr, DIGCF_PRESENT},
        {&GUID_DEVCLASS_NET, L"PCI", 0}, {&GUID_DEVCLASS_NET, L"PCI", DIGCF_PRESENT | 0x4},
    };
    for (const Open& o : refused) {
        EXPECT_EQ(SetupDiGetClassDevsW(o.guid, o.enumerator, nullptr, o.flags), INVALID_HANDLE_VALUE);
    }
    // The proper open still works after all the refusals.
    EXPECT_EQ(members(), std::vector<std::string>{
                             "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)"});
}

TEST_F(LinuxLayer, ListsNetworkClassMembersInAddressOrder) {
    // Added out of order, so that the order of creation cannot pass for the order of addresses.
    // The domain may have five digits.
    add("10000:00:02.0", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    add("0000:0a:00.0", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    // Without newlines: the attributes are accepted either way.
    add("0000:00:1f.6", adapter("0x020000", "0x8086", "0x15bc"));
    // Any subclass of class 02 is listed. The database lacks both ids, so the description falls
    // back to "Device 7777:0001".
    add("0000:09:00.0", adapter("0x02ff00\n", "0x7777\n", "0x0001\n"));
    add("0000:00:02.0", adapter("0x030000\n", "0x8086\n", "0x3e92\n"));  // display
    // Same ids as the Realtek adapter above, but another class: the class decides what is listed,
    // not the ids.
    add("0001:00:00.0", adapter("0x0c0330\n", "0x10ec\n", "0xc821\n"));  // USB controller
    add("0000:00:14.3", adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x02a4\n"));
    EXPECT_EQ(members(), (std::vector<std::string>{
        "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)",
        "Intel Corporation Ethernet Connection (7) I219-V",
        "Device 7777:0001",
        "Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter",
        "Intel Corporation Ethernet Connection (7) I219-V",
    }));
}

TEST_F(LinuxLayer, NoPciBusIsAnEmptySetAndNoSysfsIsAFailure) {
    EXPECT_EQ(members(), std::vector<std::string>{});
    // A bus directory without pci means a machine without PCI, which is an answer and not an
    // error.
    fs::remove_all(root / "bus" / "pci");
    EXPECT_EQ(members(), std::vector<std::string>{});
    // With a file in place of the directory, looking below it fails differently from a missing
    // path, and must not count as "no PCI".
    write(root / "bus" / "pci", "");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a bus that cannot be listed";
    fs::remove_all(root / "bus");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"});
    reset();
    // The bus is there but its device list is not, so the layer cannot say that there are no
    // adapters.
    fs::remove_all(root / "bus" / "pci" / "devices");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a bus without its devices";
}

TEST_F(LinuxLayer, AnEntryThatCannotBeClassifiedFailsTheOpen) {
    // The accepted form is 0x, six hex digits and at most one newline. This name hides the
    // file-wide classes within the test.
    const std::pair<const char*, std::string> classes[] = {
        {"short", "0x0280\n"}, {"long", "0x02800000\n"}, {"not hex", "0x02800g\n"},
        {"empty", ""}, {"no 0x", "028000\n"}, {"two newlines", "0x028000\n\n"},
        {"1x for 0x", "1x028000\n"},
    };
    for (const auto& [why, cls] : classes) {
        reset();
        // A sound adapter stands beside each bad entry, so "no set" shows that the open fails as a
        // whole and does not just skip the entry: it might have been a network adapter.
        add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
        add("0000:00:14.3", adapter(cls, "0x8086\n", "0x06f0\n"));
        EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << why;
    }
    reset();
    // Built by hand, because adapter() always supplies a class.
    add("0000:00:14.3", {{"vendor", "0x8086\n"}, {"device", "0x06f0\n"}});
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "no class attribute";
    reset();
    // The directory it leads to is never created.
    fs::create_directory_symlink("../../../devices/pci0000:00/gone",
                                 root / "bus" / "pci" / "devices" / "0000:00:14.3");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "dangling link";
    reset();
    add("not-an-address", adapter("0x028000\n", "0x8086\n", "0x06f0\n"));
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "a name that is no PCI address";
}

// Unlike an unreadable class, unreadable ids cost only the description: the adapter is known to be
// one, so it stays in the list.
TEST_F(LinuxLayer, AdapterWhoseIdsCannotBeReadHasNoDescription) {
    add("0000:01:00.0", {{"class", "0x028000\n"}, {"device", "0x06f0\n"}});  // no vendor
    // The device file exists but is empty.
    add("0000:02:00.0", adapter("0x028000\n", "0x8086\n", ""));
    add("0000:03:00.0", adapter("0x028000\n", "0x80861\n", "0x06f0\n"));
    add("0000:04:00.0", adapter("0x028000\n", "0x8086\n", "0x06g0\n"));
    add("0000:05:00.0", adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n"));  // one subsystem id
    add("0000:06:00.0", adapter("0x028000\n", "0x8086\n", "0x06f0\n", "0x8086\n", "0x2a4\n"));
    add("0000:06:01.0", adapter("0x028000\n", "0x8086\n", "0x06f0\n", "1x8086\n", "0x02a4\n"));
    // Having neither subsystem id is valid and only drops the part in parentheses; having just
    // one, as in 0000:05:00.0, is an error.
    add("0000:07:00.0", adapter("0x028000\n", "0x8086\n", "0x06f0\n"));  // no subsystem at all
    EXPECT_EQ(members(), (std::vector<std::string>{invalid_data, invalid_data, invalid_data,
                                                   invalid_data, invalid_data, invalid_data, invalid_data,
                                                   "Intel Corporation Comet Lake PCH CNVi WiFi"}));
}

TEST_F(LinuxLayer, TheFirstDatabaseThatOpensIsUsed) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    write(top / "other.ids", "10ec  Other\n\tc821  Name\n" + classes);
    // The missing file is passed over, and pci.ids, which names this adapter otherwise, is no
    // longer consulted once other.ids has opened.
    use({(top / "missing.ids").string(), (top / "other.ids").string(), (top / "pci.ids").string()});
    EXPECT_EQ(members(), std::vector<std::string>{"Other Name"});
    use({(top / "missing.ids").string()});
    EXPECT_EQ(members(), std::vector<std::string>{not_found});
    // An empty list gives the same error as a list of missing files.
    use({});
    EXPECT_EQ(members(), std::vector<std::string>{not_found});
    use({top.string()});  // opens, but cannot be read
    EXPECT_EQ(members(), std::vector<std::string>{"error " + std::to_string(ERROR_READ_FAULT)});
    // A database that opens but is malformed is told apart from a missing one and from one that
    // cannot be read.
    write(top / "broken.ids", "10ec  Other\n\t\t\tbroken\n");
    use({(top / "broken.ids").string()});
    EXPECT_EQ(members(), std::vector<std::string>{invalid_data});
}

TEST_F(LinuxLayer, DescriptionsLongerThanTheBufferAreRefused) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    add("0000:00:1f.6", adapter("0x020000\n", "0x10ec\n", "0xc822\n"));
    // "V " + device name: 511 units fit in 1024 bytes with the terminator; 512 do not.
    write(top / "long.ids", "10ec  V\n\tc821  " + std::string(509, 'x') + "\n\tc822  " +
                                std::string(510, 'y') + "\n" + classes);
    use({(top / "long.ids").string()});

    // Makes the calls itself, since members() does not report the size asked for by a refused
    // read.
    HDEVINFO set = open();
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA record{};
    record.cbSize = sizeof record;
    BYTE buffer[1024];
    DWORD required = 0;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &record));
    // The type pointer may be null.
    EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &record, SPDRP_DEVICEDESC, nullptr, buffer,
                                                  sizeof buffer, &required));
    // 2 + 509 units and the terminator make 512 units, which fill the buffer exactly.
    EXPECT_EQ(required, 1024u);
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 1, &record));
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &record, SPDRP_DEVICEDESC, nullptr, buffer,
                                                   sizeof buffer, &required));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The needed size is reported on refusal too: 2 + 510 + 1 units of 2 bytes.
    EXPECT_EQ(required, 1026u);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
}

TEST_F(LinuxLayer, RefusesBadRecordsAndHandles) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    HDEVINFO set = open();
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA record{};
    // One byte short: the size must match exactly.
    record.cbSize = sizeof record - 1;
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &record));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, nullptr));
    // A caller takes ERROR_NO_MORE_ITEMS for a complete list, so a refused argument must never
    // give it.
    EXPECT_NE(GetLastError(), ERROR_NO_MORE_ITEMS);

    record.cbSize = sizeof record;
    BYTE buffer[1024];
    // The size is right now, but the refused fetches above must have left the record unfilled, so
    // it names no member.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &record, SPDRP_DEVICEDESC, nullptr, buffer,
                                                   sizeof buffer, nullptr))
        << "a record that no fetch has filled";
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &record));
    // The record is valid by now, so the property alone is the reason for the refusal.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyW(set, &record, 0x16 /* SPDRP_ADDRESS */, nullptr,
                                                   buffer, sizeof buffer, nullptr));
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 1, &record));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    // The handle's value outlives its set, so the layer must recognise a closed one, here and in
    // the fetch that follows.
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &record));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(LinuxLayer, TheSetIsASnapshotTakenAtOpen) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    HDEVINFO set = open();
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    // Takes away the links through which the adapters were found. Listing and describing must go
    // on from what was read at the open.
    fs::remove_all(root / "bus");
    SP_DEVINFO_DATA record{};
    record.cbSize = sizeof record;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &record));
    BYTE buffer[1024] = {};
    EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyW(set, &record, SPDRP_DEVICEDESC, nullptr, buffer,
                                                  sizeof buffer, nullptr));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
}

// The blacklisted models' variants that a database lacks are named by the
// tool's own table, level by level, and only under their own ids.
TEST_F(LinuxLayer, TheTableNamesOnlyWhatTheDatabaseLacks) {
    // Replaces the file at the path that SetUp handed over, so no new use() is needed. The
    // "Listed" names appear nowhere else, so the expected texts show which source gave each name.
    write(top / "pci.ids",
          "10ec  Realtek Semiconductor Co., Ltd.\n"
          "\tc821  Listed c821\n"
          "8086  Intel Corporation\n"
          "\t02f0  Comet Lake PCH CNVi WiFi\n"
          "\t\t8086 00a0  Listed subsystem\n"
          "\t15bc  Ethernet Connection (7) I219-V\n" + classes);
    // Expected texts follow the order of the cases. In the first, the database knows neither 30dc
    // nor its subsystem: the device stays a bare number while the table names the subsystem. In
    // the third, the database has the subsystem, and its name wins.
    const std::pair<Attributes, std::string> cases[] = {
        {adapter("0x028000\n", "0x8086\n", "0x30dc\n", "0x8086\n", "0x02a4\n"),
         "Intel Corporation Device 30dc (Wireless-AC 9462)"},
        {adapter("0x028000\n", "0x8086\n", "0x02f0\n", "0x8086\n", "0x02a4\n"),
         "Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)"},
        {adapter("0x028000\n", "0x8086\n", "0x02f0\n", "0x8086\n", "0x00a0\n"),
         "Intel Corporation Comet Lake PCH CNVi WiFi (Listed subsystem)"},
        {adapter("0x028000\n", "0x8086\n", "0x02f0\n", "0x17aa\n", "0x02a4\n"),
         "Intel Corporation Comet Lake PCH CNVi WiFi"},  // another subvendor
        {adapter("0x020000\n", "0x8086\n", "0x15bc\n", "0x8086\n", "0x02a4\n"),
         "Intel Corporation Ethernet Connection (7) I219-V"},  // another device
        {adapter("0x028000\n", "0x8086\n", "0x30dc\n", "0x8086\n", "0x0030\n"),
         "Intel Corporation Device 30dc"},  // a subsystem the table does not name
        {adapter("0x028000\n", "0x10ec\n", "0xb821\n", "0x10ec\n", "0xb821\n"),
         "Realtek Semiconductor Co., Ltd. RTL8821CE PCIe 802.11ac Wireless Network Controller"},
        {adapter("0x028000\n", "0x10ec\n", "0xc821\n", "0x17aa\n", "0xc024\n"),
         "Realtek Semiconductor Co., Ltd. Listed c821"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        char address[32];
        // The index becomes the bus number, from 01 up, so address order is the order of the
        // cases.
        std::snprintf(address, sizeof address, "0000:%02zx:00.0", i + 1);
        add(address, cases[i].first);
    }
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.second);
    EXPECT_EQ(members(), expected);

    // The table never stands in for a database that is missing or damaged.
    use({(top / "missing.ids").string()});
    // Adapters that the table could name get the error as well.
    EXPECT_EQ(members(), std::vector<std::string>(std::size(cases), not_found));
    // Has a vendor line but neither devices nor the closing class line, as if the file had been
    // cut off.
    write(top / "cut.ids", "8086  Intel Corporation\n");
    use({(top / "cut.ids").string()});
    EXPECT_EQ(members(), std::vector<std::string>(std::size(cases), invalid_data));
}

// Only a regular file is read: a FIFO would block, a device would never end.
TEST_F(LinuxLayer, OnlyARegularFileIsADatabase) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    ASSERT_EQ(mkfifo((top / "fifo").c_str(), 0600), 0);
    const std::string read_fault = "error " + std::to_string(ERROR_READ_FAULT);
    for (const std::string& path : {(top / "fifo").string(), std::string("/dev/zero"), top.string()}) {
        // A good database stands second. The error shows that an unreadable first one ends the
        // search and is not passed over like a missing one.
        use({path, (top / "pci.ids").string()});
        EXPECT_EQ(members(), std::vector<std::string>{read_fault}) << path;
    }
}

// A listing that breaks off part way cannot tell every adapter.
TEST_F(LinuxLayer, AListingErrorPartWayFailsTheOpen) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    // The fourth call fails, when one adapter has already been seen; a layer that ignored the
    // error would list just that one.
    readdir_fails_after = 3;  // ".", "..", and one adapter
    std::vector<std::string> got = members();
    // Put back before the checks, so that the count cannot reach into the next listing or another
    // test.
    readdir_fails_after = -1;
    EXPECT_EQ(got, std::vector<std::string>{"no set"});
    // The same tree lists both adapters once readdir works, so the refusal came from the forced
    // error.
    EXPECT_EQ(members().size(), 2u);
}

}  // namespace
