// The Linux tests' shared fixture: the system calls' wrappers, the fake
// trees' helpers, and the check run's set over them.
#include "linux_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>

// Tests set these globals and the wrappers below read them on each call, so what one test leaves
// set also acts on the calls that follow it.
InjectedFault injected;
std::string counted_in;
bool untyped = false;
bool short_listings = false;
bool counting_calls = false;
std::map<std::string, int> calls_made;
std::vector<long> pauses_ms;
std::function<void()> at_pause;

namespace {

// The path that a descriptor stands for.
std::string path_of(int fd) {
    // readlink writes no terminating NUL, so the string is built from the length it returns. A
    // descriptor that cannot be resolved gives an empty path.
    char path[PATH_MAX];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "";
}

// The path that a call names: `path` at `dirfd`, or the descriptor's own.
std::string full_path(int dirfd, const char* path) {
    return path == nullptr ? path_of(dirfd) : path[0] == '/' ? path : path_of(dirfd) + "/" + path;
}

void counted(const char* call, int dirfd, const char* path) {
    // With `counted_in` empty, calls on every path count. The wrappers count before they ask
    // `strikes`, so a call that is made to fail is counted too.
    if (counting_calls && (counted_in.empty() || full_path(dirfd, path) == counted_in)) ++calls_made[call];
}

// Whether the injected fault strikes this call, with errno set where it does.
bool strikes(const char* call, int dirfd, const char* path) {
    // The spaces around both strings make whole words match: with `injected.call` as "open stat",
    // both "open" and "stat" are struck, while "list" is not. An error of 0 turns injection off.
    if (injected.error == 0 || (" " + injected.call + " ").find(" " + std::string(call) + " ") == std::string::npos ||
        (!injected.always && injected.hits >= injected.times)) {
        return false;
    }
    std::string full = full_path(dirfd, path);
    // A path that ends in '*' names every path that begins with the rest.
    bool prefix = !injected.path.empty() && injected.path.back() == '*';
    // For "/a/b*" the first four characters are compared, so "/a/b", "/a/bc" and "/a/b/c" all
    // match.
    if (prefix ? full.compare(0, injected.path.size() - 1, injected.path, 0, injected.path.size() - 1) != 0
               : full != injected.path) {
        return false;
    }
    // Only calls that match by name and path use up `after`. With `after` 2 and `times` 1, and
    // `always` unset, the first two matching calls pass, the third fails and the fourth passes
    // again.
    if (injected.after > 0) {
        --injected.after;
        return false;
    }
    ++injected.hits;
    // Set last, since the readlink behind `full_path` may itself change errno.
    errno = injected.error;
    return true;
}

}  // namespace

// With the linker's --wrap option, calls to a function reach its `__wrap_` form, and `__real_`
// names the function itself.
extern "C" ssize_t __real_getdents64(int fd, void* buffer, size_t size);
extern "C" ssize_t __wrap_getdents64(int fd, void* buffer, size_t size) {
    counted("getdents64", fd, nullptr);
    if (strikes("list", fd, nullptr)) return -1;
    ssize_t n = __real_getdents64(fd, buffer, size);
    if (short_listings && n > 0) {
        // The first entry alone, and the next call from the one after it.
        auto* first = static_cast<dirent64*>(buffer);
        n = first->d_reclen;
        // The kernel has already moved past every entry it returned. Without this seek, the
        // entries cut off here would be missing from the listing.
        lseek(fd, first->d_off, SEEK_SET);
    }
    // This comes after the shortening, so only entries the caller will see are changed. An n of 0
    // or -1 skips the loop.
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
    // The mode is read only with O_CREAT, because reading a variadic argument that was not passed
    // is undefined.
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(more, int)) : 0;
    va_end(more);
    counted("openat", dirfd, path);
    if (strikes("open", dirfd, path)) return -1;
    return __real_openat(dirfd, path, flags, mode);
}
extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(more, int)) : 0;
    va_end(more);
    counted("open", AT_FDCWD, path);
    if (strikes("open", AT_FDCWD, path)) return -1;
    return __real_open(path, flags, mode);
}
extern "C" int __real_fstatat(int dirfd, const char* path, struct stat* st, int flags);
extern "C" int __wrap_fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    counted("fstatat", dirfd, path);
    if (strikes("stat", dirfd, path)) return -1;
    return __real_fstatat(dirfd, path, st, flags);
}
extern "C" int __real_stat(const char* path, struct stat* st);
extern "C" int __wrap_stat(const char* path, struct stat* st) {
    counted("stat", AT_FDCWD, path);
    if (strikes("stat", AT_FDCWD, path)) return -1;
    return __real_stat(path, st);
}
extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);
extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size) {
    counted("read", fd, nullptr);
    if (strikes("read", fd, nullptr)) return -1;
    return __real_read(fd, buffer, size);
}
extern "C" int __real_close_range(unsigned first, unsigned last, int flags);
extern "C" int __real_close(int fd);
extern "C" int __wrap_close(int fd) {
    // Counted before the real close, while the descriptor still leads to its path.
    counted("close", fd, nullptr);
    return __real_close(fd);
}
extern "C" int __wrap_close_range(unsigned first, unsigned last, int flags) {
    // The whole range is judged by the path of its first descriptor. A "close" fault strikes here
    // and not in `close`, and leaves the range open.
    counted("close_range", static_cast<int>(first), nullptr);
    if (strikes("close", static_cast<int>(first), nullptr)) return -1;
    return __real_close_range(first, last, flags);
}
extern "C" int __real_nanosleep(const timespec* pause, timespec* left);
extern "C" int __wrap_nanosleep(const timespec* pause, timespec* left) {
    // Records the pause asked for, in whole milliseconds: 1500000 ns is kept as 1.
    pauses_ms.push_back(pause->tv_sec * 1000 + pause->tv_nsec / 1000000);
    // Runs before the sleep, so a test can change the tree or the fault while the code under test
    // waits.
    if (at_pause) at_pause();
    return __real_nanosleep(pause, left);
}

// The check run's set, in place of the system's: over the tree and the
// databases of the test that runs it.
std::string check_run_sysfs;
std::vector<std::string> check_run_databases;
// Both globals must be set before the code under test calls this.
NetworkAdapters* open_network_adapters(std::u16string& why) {
    return open_network_adapters_at(check_run_sysfs, check_run_databases, why);
}

// Vendors start at the margin, devices follow after one tab and subsystems after two, each
// belonging to the nearest line above with one tab less. Lines starting with "C " name classes.
const char* const database =
    "10ec  Realtek Semiconductor Co., Ltd.\n"
    "\tc821  RTL8821CE 802.11ac PCIe Wireless Network Adapter\n"
    "8086  Intel Corporation\n"
    "\t06f0  Comet Lake PCH CNVi WiFi\n"
    "\t\t8086 02a4  Wireless-AC 9462\n"
    "\t15bc  Ethernet Connection (7) I219-V\n"
    "C 02  Network controller\n";
const std::string classes = "C 02  Network controller\n";

Attributes adapter(const std::string& cls, const std::string& vendor, const std::string& device,
                   const std::string& subvendor, const std::string& subdevice) {
    Attributes a;
    const std::pair<const char*, std::string> all[] = {{"class", cls}, {"vendor", vendor}, {"device", device},
        {"subsystem_vendor", subvendor}, {"subsystem_device", subdevice}};
    for (const auto& [name, value] : all) {
        // "-" leaves the attribute out altogether, whereas an empty string keeps it with an empty
        // value.
        if (value != "-") a[name] = value;
    }
    return a;
}

// The names of vendor 8086 and its device 15bc in `database`, joined by a space.
const std::string i219 = "Intel Corporation Ethernet Connection (7) I219-V";

