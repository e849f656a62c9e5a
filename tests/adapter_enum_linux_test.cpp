// The Linux enumeration against fixture sysfs trees and fixture databases.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "adapter_enum_linux.h"
#include "ends_within.h"
#include "messages.h"
#include "pci_database.h"
#include "run_main.h"
#include "text.h"

namespace fs = std::filesystem;

// getdents64, openat, read and nanosleep, with a failure on demand: the test
// links with --wrap.
int listing_fails_after = -1;  // calls that succeed before one fails; -1: none fails
std::string listing_fails_in;  // or: listing this folder fails
std::string read_fails_on;     // reads of this file fail with EIO...
int read_fails_after = 0;      // ...after this many have succeeded
std::string interrupted_in;    // reads and listings of this file or folder are interrupted (EINTR)...
int interruptions = 0;         // ...this many times in all
std::string counted_in;        // the listings of this folder are counted
int listings_counted = 0;
std::string open_fails_path;   // opening this path fails...
int open_error = ENOENT;       // ...with this error (ENOENT: as if it were gone)
bool untyped = false;          // listings give no entry types, as some file systems do
std::vector<long> pauses_ms;   // the pauses between readings of the listing

// One fault put at one place: a call ("open" for open and openat, "read",
// "list" for getdents64, "stat" for fstatat and stat) on a path fails with
// an error, the first time or every time.
struct InjectedFault {
    std::string call, path;
    int error = 0;
    bool always = false;
    int hits = 0;
};
InjectedFault injected;

// The path that a descriptor stands for.
std::string path_of(int fd) {
    char path[PATH_MAX];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "";
}

// Whether the injected fault strikes this call, with errno set where it does.
bool strikes(const char* call, int dirfd, const char* path) {
    if (injected.error == 0 || injected.call != call || (!injected.always && injected.hits > 0)) return false;
    std::string full = path == nullptr ? path_of(dirfd) : path[0] == '/' ? path : path_of(dirfd) + "/" + path;
    if (full != injected.path) return false;
    ++injected.hits;
    errno = injected.error;
    return true;
}

extern "C" ssize_t __real_getdents64(int fd, void* buffer, size_t size);
extern "C" ssize_t __wrap_getdents64(int fd, void* buffer, size_t size) {
    if (strikes("list", fd, nullptr)) return -1;
    if (listing_fails_after == 0 || (!listing_fails_in.empty() && path_of(fd) == listing_fails_in)) {
        errno = EIO;
        return -1;
    }
    if (listing_fails_after > 0) --listing_fails_after;
    if (!counted_in.empty() && path_of(fd) == counted_in) ++listings_counted;
    if (interruptions > 0 && path_of(fd) == interrupted_in) {
        --interruptions;
        errno = EINTR;
        return -1;
    }
    ssize_t n = __real_getdents64(fd, buffer, size);
    for (ssize_t at = 0; untyped && at < n;) {
        auto* entry = reinterpret_cast<dirent64*>(static_cast<char*>(buffer) + at);
        entry->d_type = DT_UNKNOWN;
        at += entry->d_reclen;
    }
    return n;
}
extern "C" int __real_openat(int dirfd, const char* path, int flags, ...);
extern "C" int __wrap_openat(int dirfd, const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(more, int)) : 0;
    va_end(more);
    if (!open_fails_path.empty() && path[0] != '/' && dirfd >= 0 && path_of(dirfd) + "/" + path == open_fails_path) {
        errno = open_error;
        return -1;
    }
    if (strikes("open", dirfd, path)) return -1;
    return __real_openat(dirfd, path, flags, mode);
}
extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(more, int)) : 0;
    va_end(more);
    if (strikes("open", AT_FDCWD, path)) return -1;
    return __real_open(path, flags, mode);
}
extern "C" int __real_fstatat(int dirfd, const char* path, struct stat* st, int flags);
extern "C" int __wrap_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    if (strikes("stat", dirfd, path)) return -1;
    return __real_fstatat(dirfd, path, st, flags);
}
extern "C" int __real_stat(const char* path, struct stat* st);
extern "C" int __wrap_stat(const char* path, struct stat* st) {
    if (strikes("stat", AT_FDCWD, path)) return -1;
    return __real_stat(path, st);
}
extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size) {
    if (strikes("read", fd, nullptr)) return -1;
    if (!read_fails_on.empty() && path_of(fd) == read_fails_on && read_fails_after-- <= 0) {
        errno = EIO;
        return -1;
    }
    if (interruptions > 0 && path_of(fd) == interrupted_in) {
        --interruptions;
        errno = EINTR;
        return -1;
    }
    return __real_read(fd, buffer, size);
}
extern "C" int __real_nanosleep(const timespec* pause, timespec* left);
extern "C" int __wrap_nanosleep(const timespec* pause, timespec* left) {
    pauses_ms.push_back(pause->tv_sec * 1000 + pause->tv_nsec / 1000000);
    return __real_nanosleep(pause, left);
}

// The check run's set, which its main opens under this name: over the tree
// and the databases of the test that runs it.
std::string check_run_sysfs;
std::vector<std::string> check_run_databases;
NetworkAdapters* open_test_adapters(std::u16string& why) {
    return open_network_adapters_at(check_run_sysfs, check_run_databases, why);
}

namespace {

const char* const database =
    "10ec  Realtek Semiconductor Co., Ltd.\n"
    "\tc821  RTL8821CE 802.11ac PCIe Wireless Network Adapter\n"
    "8086  Intel Corporation\n"
    "\t06f0  Comet Lake PCH CNVi WiFi\n"
    "\t\t8086 02a4  Wireless-AC 9462\n"
    "\t15bc  Ethernet Connection (7) I219-V\n"
    "C 02  Network controller\n";
const std::string classes = "C 02  Network controller\n";

using Attributes = std::map<std::string, std::string>;

// A function's attributes; a value given as "-" is left out.
Attributes adapter(const std::string& cls, const std::string& vendor, const std::string& device,
                   const std::string& subvendor = "0x17aa\n", const std::string& subdevice = "0x2292\n") {
    Attributes a;
    const std::pair<const char*, std::string> all[] = {{"class", cls}, {"vendor", vendor}, {"device", device},
        {"subsystem_vendor", subvendor}, {"subsystem_device", subdevice}};
    for (const auto& [name, value] : all) {
        if (value != "-") a[name] = value;
    }
    return a;
}

class LinuxLayer : public testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "adapter_check_XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        // As the program's paths name it, and as its descriptors do.
        top = fs::canonical(templ);
        root = top / "sys";
        fs::create_directories(root / "bus" / "pci" / "devices");
        fs::create_directories(root / "devices" / "pci0000:00");
        write(top / "pci.ids", database);
        use({(top / "pci.ids").string()});
    }
    void TearDown() override { fs::remove_all(top); }
    void reset() {
        TearDown();
        SetUp();
    }

    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    void use(const std::vector<std::string>& paths) { databases = paths; }

    fs::path dir_of(const std::string& name) const { return root / "devices" / "pci0000:00" / name; }

    // A device directory, linked from the bus as sysfs does.
    void add(const std::string& name, const Attributes& attributes) {
        fs::path dir = dir_of(name);
        fs::create_directories(dir);
        for (const auto& [attribute, value] : attributes) write(dir / attribute, value);
        fs::create_directory_symlink("../../../devices/pci0000:00/" + name,
                                     root / "bus" / "pci" / "devices" / name);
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

    fs::path top, root;
    std::vector<std::string> databases;
};

const std::string i219 = "Intel Corporation Ethernet Connection (7) I219-V";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(LinuxLayer, ListsNetworkClassFunctionsInAddressOrderWithTheirIds) {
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
TEST_F(LinuxLayer, DomainsOfFourAndFiveDigitsAreInAddressOrder) {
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
TEST_F(LinuxLayer, TheTreeWalkEntersNoFileAndFollowsNoLink) {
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

// A listing that disagrees is read again, six times in all, 1, 2, 4, 8 and
// 16 ms apart: a bus that moves is given tens of milliseconds, no more.
TEST_F(LinuxLayer, AListingThatStaysInconsistentIsReadSixTimesWithinTensOfMilliseconds) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    fs::create_directories(dir_of("0000:00:14.3"));
    write(dir_of("0000:00:14.3") / "class", "0x028000\n");
    counted_in = fs::canonical(root / "bus" / "pci" / "devices").string();
    listings_counted = 0;
    pauses_ms.clear();
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> got = members();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    counted_in.clear();
    EXPECT_EQ(got, std::vector<std::string>{"no set"});
    EXPECT_EQ(listings_counted, 12) << "each of six listings of the bus reads it, then its end";
    EXPECT_EQ(pauses_ms, (std::vector<long>{1, 2, 4, 8, 16}));
    EXPECT_GE(ms, 31.0);
    EXPECT_LT(ms, 100.0) << "tens of milliseconds";
    // A function that vanished for good is read no more often.
    reset();
    add("0000:00:14.3", adapter("0x028000\n", "-", "0x06f0\n"));
    counted_in = fs::canonical(root / "bus" / "pci" / "devices").string();
    listings_counted = 0;
    EXPECT_EQ(members(), std::vector<std::string>{"unreadable"});
    counted_in.clear();
    EXPECT_EQ(listings_counted, 12);
    // So is a link of the bus that leads nowhere.
    reset();
    fs::create_directory_symlink("../../../devices/pci0000:00/gone", root / "bus" / "pci" / "devices" / "0000:00:14.3");
    counted_in = fs::canonical(root / "bus" / "pci" / "devices").string();
    listings_counted = 0;
    EXPECT_EQ(members(), std::vector<std::string>{"no set"});
    EXPECT_EQ(listings_counted, 12);
    // Any other error fails the open at once.
    for (const fs::path& folder : {root / "devices", root / "devices" / "pci0000:00"}) {
        listing_fails_in = fs::canonical(folder).string();
        listings_counted = 0;
        EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << folder;
        EXPECT_EQ(listings_counted, 2) << folder;
        listing_fails_in.clear();
    }
    counted_in.clear();
}

// Damage that stays is not read again: the open fails at once, with no pause.
TEST_F(LinuxLayer, LastingDamageFailsTheOpenWithoutAPause) {
    const std::pair<const char*, std::function<void()>> damage[] = {
        {"a bus entry that is no PCI address",
         [&] { fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:1f.6",
                                            root / "bus" / "pci" / "devices" / "0000:00:1f"); }},
        {"a root that cannot be opened",
         [&] {
             open_fails_path = fs::canonical(root / "devices" / "pci0000:00").string();
             open_error = EIO;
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
        open_fails_path.clear();
        open_error = ENOENT;
        EXPECT_EQ(got, std::vector<std::string>{"no set"}) << why;
        EXPECT_EQ(pauses_ms, std::vector<long>{}) << why;
    }
}

// A file system that gives no entry types is asked for each; the tree reads
// the same.
TEST_F(LinuxLayer, ListingsWithoutEntryTypesReadTheSame) {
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
// them fit a small limit of open files, after one the tree holds.
TEST_F(LinuxLayer, FunctionsOutsideTheTreeAreReadThroughTheBusLinks) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    std::vector<std::string> expected = {i219};
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "0000:%02x:00.0", i + 1);
        fs::path dir = root / "devices" / "vmbus" / name;
        fs::create_directories(dir);
        for (const auto& [attribute, value] : adapter("0x020000\n", "0x8086\n", "0x15bc\n")) write(dir / attribute, value);
        fs::create_directory_symlink("../../../devices/vmbus/" + std::string(name), root / "bus" / "pci" / "devices" / name);
        expected.push_back(i219);
    }
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    few.rlim_cur = 24;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    std::vector<std::string> got = members();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(got, expected);
}

// A folder of the tree that is gone when it is opened, on every reading, is
// not there: the listing goes on without it.
TEST_F(LinuxLayer, AFolderGoneWhenItIsOpenedIsNotThere) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    fs::create_directories(dir_of("0000:00:1c.5"));
    open_fails_path = fs::canonical(dir_of("0000:00:1c.5")).string();
    std::vector<std::string> got = members();
    open_fails_path.clear();
    EXPECT_EQ(got, std::vector<std::string>{i219});
}

// An interrupted read or listing is made again, in sysfs and the database alike.
TEST_F(LinuxLayer, InterruptedReadsAreMadeAgain) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    const std::string realtek = "Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter";
    for (const fs::path& path : {dir_of("0000:00:14.3") / "class", dir_of("0000:00:14.3") / "subsystem_device",
                                 top / "pci.ids", dir_of("0000:00:14.3"), root / "bus" / "pci" / "devices"}) {
        interrupted_in = fs::canonical(path).string();
        interruptions = 3;
        std::vector<std::string> got = members();
        EXPECT_EQ(interruptions, 0) << path << " was not read";
        interrupted_in.clear();
        EXPECT_EQ(got, std::vector<std::string>{realtek}) << path;
    }
    // An empty attribute, read again, is empty: the error of the interrupted
    // read is not taken for the next one's.
    write(dir_of("0000:00:14.3") / "vendor", "");
    interrupted_in = fs::canonical(dir_of("0000:00:14.3") / "vendor").string();
    interruptions = 1;
    std::vector<std::string> got = members();
    interrupted_in.clear();
    EXPECT_EQ(got, std::vector<std::string>{"unreadable"});
}

// "No PCI bus" is an empty set only where the device tree has no PCI either.
TEST_F(LinuxLayer, NoPciBusIsAnEmptySetOnlyWithoutPciDevices) {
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
TEST_F(LinuxLayer, AFunctionMissingFromTheBusListFailsTheOpen) {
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
        listing_fails_in = fs::canonical(dir).string();
        std::vector<std::string> got = members();
        listing_fails_in.clear();
        EXPECT_EQ(got, std::vector<std::string>{"no set"}) << dir;
    }
    fs::remove(root / "bus" / "pci" / "devices" / "0000:00:1f.6");
    fs::remove_all(root / "devices" / "pci10000:e0");
    EXPECT_EQ(members(), std::vector<std::string>{"no set"}) << "one link of several gone";
}

TEST_F(LinuxLayer, AnEntryThatCannotBeClassifiedFailsTheOpen) {
    const std::pair<const char*, std::string> classes[] = {
        {"short", "0x0280\n"}, {"long", "0x02800000\n"}, {"not hex", "0x02800g\n"},
        {"empty", ""}, {"no 0x", "028000\n"}, {"two newlines", "0x028000\n\n"},
        {"1x for 0x", "1x028000\n"}, {"missing", "-"},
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

TEST_F(LinuxLayer, AnAdapterWithoutAllFourIdsHasNoDescription) {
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
TEST_F(LinuxLayer, OnlyARegularFileIsAnAttribute) {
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

TEST_F(LinuxLayer, AReadErrorOfAnAttributeOrTheDatabaseFails) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    auto members_failing = [&](const fs::path& path, int after) {
        read_fails_on = path.string();
        read_fails_after = after;
        std::vector<std::string> got = members();
        read_fails_on.clear();
        return got;
    };
    EXPECT_EQ(members_failing(dir_of("0000:00:14.3") / "subsystem_vendor", 0), std::vector<std::string>{"unreadable"});
    EXPECT_EQ(members_failing(dir_of("0000:00:14.3") / "class", 0), std::vector<std::string>{"no set"});
    // Part way through a database of more than one read piece.
    std::string big = database;
    while (big.size() < 3 * pci_ids_piece) big += "# padding of a large database\n";
    write(top / "big.ids", big + classes);
    use({(top / "big.ids").string()});
    EXPECT_EQ(members(), std::vector<std::string>{"Realtek Semiconductor Co., Ltd. RTL8821CE 802.11ac PCIe Wireless Network Adapter"});
    EXPECT_EQ(members_failing(top / "big.ids", 2), std::vector<std::string>{"unreadable"});
}

// Only a database that is not there makes way for the next path.
TEST_F(LinuxLayer, TheFirstDatabaseThatIsThereIsUsed) {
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
TEST_F(LinuxLayer, OnlyARegularFileIsADatabase) {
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
TEST_F(LinuxLayer, NoDatabaseIsNeededWithoutAdapters) {
    use({(top / "missing.ids").string()});
    EXPECT_EQ(members(), std::vector<std::string>{});
    add("0000:00:14.3", adapter("0x028000\n", "-", "0xc821\n"));
    EXPECT_EQ(members(), std::vector<std::string>{"unreadable"});
}

TEST_F(LinuxLayer, DescriptionsLongerThanTheBufferAreRefused) {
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

// A listing that breaks off part way cannot tell every adapter.
TEST_F(LinuxLayer, AListingErrorPartWayFailsTheOpen) {
    add("0000:00:14.3", adapter("0x028000\n", "0x10ec\n", "0xc821\n"));
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    listing_fails_after = 1;  // the bus list's first piece, then an error before its end
    std::vector<std::string> got = members();
    listing_fails_after = -1;
    EXPECT_EQ(got, std::vector<std::string>{"no set"});
    EXPECT_EQ(members().size(), 2u);
}

// Every place that the walk and the database read make a system call, each
// call that they make there, each kind of error, once or every time: the
// program's whole output and exit status. A fault that shows a name gone
// (ENOENT, ENODEV) where functions come and go is read again, and once
// gone it leaves the answer whole; one that lasts, or any other error, fails
// with the line that names the place and the system's text. An interrupted
// call is made again.
TEST_F(LinuxLayer, EveryFaultOfEveryPlaceGetsItsAnswer) {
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

    const std::string listing = "verbose_mode = 1\nBlacklists:\n(Intel, 9462), (Realtek, RTL8821CE), \n\n";
    const std::string first = "#1: " + i219 + "\n";
    const std::string clean = listing + first + "#2: Intel Corporation Wi-Fi 6 AX200\n"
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
                    std::string expected = listing + site.before + site.path.string() + ": " + text + "\n0";
                    if (gone && always && !call.lasting.empty()) expected = listing + call.lasting + "\n0";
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

// Shapes of a device tree, each read whole: folders that look like roots or
// functions and are none, a second root after one that fails, a folder
// without a class beside a function that only the bus lists, and listings
// that cross each size at which the listing's buffer grows.
TEST_F(LinuxLayer, TreeShapesAreReadAsWhatTheyAre) {
    const std::string listing = "verbose_mode = 1\nBlacklists:\n(Intel, 9462), (Realtek, RTL8821CE), \n\n";
    const std::string clean_i219 = listing + "#1: " + i219 + "\nSuccess\n1";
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
        {"a file named class in /sys/devices", [&] { write(root / "devices" / "class", "0x028000\n"); }, clean_i219},
        {"a second root after one that fails",
         [&] {
             write(dir_of("0000:00:1f.6") / "class", "0x02\n");
             function_at(root / "devices" / "pci0001:00" / "0001:00:00.0", "0x020000\n");
             fs::create_directory_symlink("../../../devices/pci0001:00/0001:00:00.0",
                                          root / "bus" / "pci" / "devices" / "0001:00:00.0");
         },
         listing + "$SYS/devices/pci0000:00/0000:00:1f.6/class: not 0x and 6 hex digits\n0"},
        {"a folder without a class after a function that only the bus lists",
         [&] {
             fs::create_directories(dir_of("0000:05:00.0"));
             function_at(root / "devices" / "vmbus" / "0000:03:00.0", "0x020000\n");
             fs::create_directory_symlink("../../../devices/vmbus/0000:03:00.0",
                                          root / "bus" / "pci" / "devices" / "0000:03:00.0");
         },
         listing + "#1: " + i219 + "\n#2: " + i219 + "\nSuccess\n1"},
        {"a folder without a class that the bus lists",
         [&] {
             fs::create_directories(dir_of("0000:05:00.0"));
             fs::create_directory_symlink("../../../devices/pci0000:00/0000:05:00.0",
                                          root / "bus" / "pci" / "devices" / "0000:05:00.0");
         },
         listing + "$SYS/devices/pci0000:00/0000:05:00.0/class: No such file or directory\n0"},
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

// Listing a folder ends, for an empty one, one of many long names, and a
// whole tree.
TEST_F(LinuxLayer, ListingEnds) {
    add("0000:00:1f.6", adapter("0x020000\n", "0x8086\n", "0x15bc\n"));
    fs::create_directories(root / "devices" / "empty");
    for (int n = 0; n < 200; ++n) write(dir_of("0000:00:1f.6") / (std::string(240, 'x') + std::to_string(n)), "");
    EXPECT_TRUE(ends_within(std::chrono::seconds(5), [&] { members(); }));
    untyped = true;
    EXPECT_TRUE(ends_within(std::chrono::seconds(5), [&] { members(); }));
    untyped = false;
}

}  // namespace
