// The Setup API subset over Linux sysfs: the network-class PCI devices that
// are present, described from the PCI ID database as lspci names them.
#include "setupapi_subset.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "blacklisted_variants.h"
#include "pci_ids.h"
#include "pci_ids_paths.h"
#include "pci_sysfs.h"
#include "setupapi_linux.h"

namespace {

// One network adapter. Trouble with its IDs or with the database is kept here in `error` instead
// of failing the whole set, and surfaces when the description is asked for. `query` is filled only
// once the IDs have been read.
struct Member {
    std::uint64_t address;
    std::string path;
    DWORD error;  // why its description cannot be had, or ERROR_SUCCESS
    PciIdQuery query;
    std::u16string description;
};

// The address of this object is the HDEVINFO that callers hold. Records name members by position,
// so the order must not change once the set has been handed out.
struct DeviceSet {
    std::vector<Member> members;
};

DWORD last_error = ERROR_SUCCESS;
// Owns each set from a successful open until its destroy call. A handle counts as valid only while
// it is in this list.
std::vector<DeviceSet*> live_sets;
std::string sysfs_root = "/sys";
std::vector<std::string> database_paths(std::begin(pci_ids_default_paths),
                                        std::end(pci_ids_default_paths));

enum class Attribute { read, missing, bad };

// Attributes are a few bytes; anything longer than `limit` is not one of ours.
Attribute read_attribute(const std::string& path, char* buffer, std::size_t limit,
                         std::size_t& length) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Attribute::missing : Attribute::bad;
    ssize_t n;
    do {
        // One byte beyond `limit` is requested so that an overlong attribute shows itself: with a
        // limit of 15, a result of 16 is refused. The buffer must therefore hold `limit` + 1
        // bytes, which is why callers pass their size less one.
        n = ::read(fd, buffer, limit + 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0 || static_cast<std::size_t>(n) > limit) return Attribute::bad;
    length = static_cast<std::size_t>(n);
    return Attribute::read;
}

// An absent file stays distinct from one that is damaged, because read_ids accepts the first for
// the subsystem pair.
Attribute read_hex_attribute(const std::string& dir, const char* name, std::size_t digits,
                             std::uint32_t& value) {
    char buffer[16];
    std::size_t length = 0;
    Attribute got = read_attribute(dir + "/" + name, buffer, sizeof buffer - 1, length);
    if (got != Attribute::read) return got;
    return parse_hex_attribute({buffer, length}, digits, value) ? Attribute::read : Attribute::bad;
}

void read_ids(Member& member) {
    std::uint32_t vendor = 0, device = 0, subvendor = 0, subdevice = 0;
    if (read_hex_attribute(member.path, "vendor", 4, vendor) != Attribute::read ||
        read_hex_attribute(member.path, "device", 4, device) != Attribute::read) {
        member.error = ERROR_INVALID_DATA;
        return;
    }
    // Both halves are read before either is judged. Two absent files mean a device without a
    // subsystem, which is still described; one absent and one present is damage.
    Attribute sv = read_hex_attribute(member.path, "subsystem_vendor", 4, subvendor);
    Attribute sd = read_hex_attribute(member.path, "subsystem_device", 4, subdevice);
    bool both_missing = sv == Attribute::missing && sd == Attribute::missing;
    if (!both_missing && (sv != Attribute::read || sd != Attribute::read)) {
        member.error = ERROR_INVALID_DATA;
        return;
    }
    member.query = {static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(device),
                    !both_missing, static_cast<std::uint16_t>(subvendor),
                    static_cast<std::uint16_t>(subdevice)};
}

// The first database that opens, as long as it is a regular file: a FIFO would
// block, and a device such as /dev/zero never ends.
int open_database(DWORD& failure) {
    for (const std::string& path : database_paths) {
        // O_NONBLOCK lets the open of a FIFO return at once, so that the fstat below gets to
        // refuse it.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        // A path that cannot be opened, whatever the reason, gives way to the next. One that opens
        // but is not a regular file ends the search.
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            failure = ERROR_READ_FAULT;
            return -1;
        }
        return fd;
    }
    failure = ERROR_FILE_NOT_FOUND;
    return -1;
}

// Reads the whole database through the scan; false, with the reason, when it
// cannot be read or is not whole.
bool scan_database(PciIdsScan& scan, DWORD& failure) {
    int fd = open_database(failure);
    if (fd < 0) return false;
    // Static, which keeps 64 KiB off the stack; calls share it, so two scans must not run at once.
    static char chunk[65536];
    bool read_whole = false;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            read_whole = n == 0;
            break;
        }
        // A refused chunk leaves the loop with `read_whole` still false, and `scan.broken` then
        // tells bad content from a failed read.
        if (!feed_pci_ids(scan, {chunk, static_cast<std::size_t>(n)})) break;
    }
    ::close(fd);
    if (!read_whole) {
        failure = scan.broken ? ERROR_INVALID_DATA : ERROR_READ_FAULT;
        return false;
    }
    // Set ahead of the final check so that a false result already carries its reason; on success
    // the caller ignores it.
    failure = ERROR_INVALID_DATA;
    return finish_pci_ids_scan(scan);
}

// One pass over the database for every member whose ids were read; then the
// names it lacks for the blacklisted models' variants.
void describe_members(DeviceSet& set) {
    // `queries` and `asked` run in parallel: entry i of both, and of the names found, belongs to
    // the same member. The pointers hold because `members` does not grow here.
    std::vector<PciIdQuery> queries;
    std::vector<Member*> asked;
    for (Member& m : set.members) {
        if (m.error == ERROR_SUCCESS) {
            queries.push_back(m.query);
            asked.push_back(&m);
        }
    }
    // With nothing to look up, a missing database does no harm.
    if (queries.empty()) return;

    PciIdsScan scan;
    begin_pci_ids_scan(scan, queries);
    DWORD failure = ERROR_SUCCESS;
    if (!scan_database(scan, failure)) {
        // Only members that were asked about take this error; the others keep the one from
        // read_ids.
        for (Member* m : asked) m->error = failure;
        return;
    }
    // The same queries in the same order, so that `variants.names[i]` lines up with
    // `scan.names[i]`.
    PciIdsScan variants;
    begin_pci_ids_scan(variants, queries, false);
    feed_pci_ids(variants, blacklisted_variants_ids);
    if (!finish_pci_ids_scan(variants)) {
        for (Member* m : asked) m->error = ERROR_INVALID_DATA;
        return;
    }
    for (std::size_t i = 0; i < asked.size(); ++i) {
        supplement_pci_id_names(scan.names[i], variants.names[i]);
        asked[i]->description = describe_pci_device(queries[i], scan.names[i]);
    }
}

// False when the listing could not tell every network adapter.
bool list_network_devices(DeviceSet& set) {
    struct stat st;
    // Without a bus folder this is no usable sysfs, which must not pass for a machine without
    // adapters.
    if (::stat((sysfs_root + "/bus").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::string devices = sysfs_root + "/bus/pci/devices";
    // No PCI bus: no adapters. A bus without its list of devices is damage.
    if (::stat((sysfs_root + "/bus/pci").c_str(), &st) != 0) return errno == ENOENT;
    DIR* dir = ::opendir(devices.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared beforehand,
        // separates them.
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Value initialization leaves `error` at ERROR_SUCCESS, so later steps record failures
        // only.
        Member member{};
        char buffer[16];
        std::size_t length = 0;
        std::uint32_t device_class = 0;
        member.path = devices + "/" + entry->d_name;
        // One unreadable entry fails the whole listing, since it might be a network adapter that
        // would otherwise go unreported.
        if (!parse_pci_address(name, member.address) ||
            read_attribute(member.path + "/class", buffer, sizeof buffer - 1, length) !=
                Attribute::read ||
            !parse_hex_attribute({buffer, length}, 6, device_class)) {
            ok = false;
            break;
        }
        // The top byte of the 24-bit class is the base class: 0x020000 and 0x028000 both give
        // 0x02, while 0x030000 gives 0x03 and is left out.
        if (device_class >> 16 == 0x02) set.members.push_back(std::move(member));
    }
    ::closedir(dir);
    return ok;
}

// Compares the handle by value and never dereferences it, so an unknown one is harmless.
DeviceSet* find_set(HDEVINFO handle) {
    auto it = std::find(live_sets.begin(), live_sets.end(), handle);
    return it == live_sets.end() ? nullptr : *it;
}

// The member a record names, or null with the last error set.
Member* find_member(HDEVINFO handle, const SP_DEVINFO_DATA* record) {
    DeviceSet* set = find_set(handle);
    if (set == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // `Reserved` is the position plus one: with three members, 1 to 3 are accepted, and a record
    // that was zeroed but never enumerated is refused.
    if (record == nullptr || record->cbSize != sizeof(SP_DEVINFO_DATA) || record->Reserved == 0 ||
        record->Reserved > set->members.size()) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return nullptr;
    }
    return &set->members[record->Reserved - 1];
}

}  // namespace

// Affects later opens only; a set that is already open holds its own data.
void set_setupapi_sources(const std::string& root, const std::vector<std::string>& paths) {
    sysfs_root = root;
    database_paths = paths;
}

DWORD GetLastError() { return last_error; }

void SetLastError(DWORD error) { last_error = error; }

// Does all the reading up front, so the other calls work from memory. It fails for a listing that
// is not whole, but not for a single device that cannot be described.
HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND,
                              DWORD Flags) {
    if (ClassGuid == nullptr || std::memcmp(ClassGuid, &GUID_DEVCLASS_NET, sizeof(GUID)) != 0 ||
        Enumerator == nullptr || std::wcscmp(Enumerator, L"PCI") != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (Flags != DIGCF_PRESENT) {
        SetLastError(ERROR_INVALID_FLAGS);
        return INVALID_HANDLE_VALUE;
    }
    auto* set = new DeviceSet;
    if (!list_network_devices(*set)) {
        delete set;
        SetLastError(ERROR_INVALID_DATA);
        return INVALID_HANDLE_VALUE;
    }
    // readdir promises no order. Sorting comes before any index is given out, so that equal
    // hardware enumerates alike each time.
    std::stable_sort(set->members.begin(), set->members.end(),
                     [](const Member& a, const Member& b) { return a.address < b.address; });
    for (Member& m : set->members) read_ids(m);
    describe_members(*set);
    live_sets.push_back(set);
    SetLastError(ERROR_SUCCESS);
    return set;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex,
                           PSP_DEVINFO_DATA DeviceInfoData) {
    DeviceSet* set = find_set(DeviceInfoSet);
    if (set == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (DeviceInfoData == nullptr || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (MemberIndex >= set->members.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    DeviceInfoData->ClassGuid = GUID_DEVCLASS_NET;
    // Counted from one, which leaves zero to mean a record that was not filled.
    DeviceInfoData->DevInst = MemberIndex + 1;
    DeviceInfoData->Reserved = MemberIndex + 1;
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                       DWORD Property, PDWORD PropertyRegDataType,
                                       PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                       PDWORD RequiredSize) {
    Member* member = find_member(DeviceInfoSet, DeviceInfoData);
    if (member == nullptr) return FALSE;
    if (Property != SPDRP_DEVICEDESC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The failure stored at open time is reported here, for this device alone.
    if (member->error != ERROR_SUCCESS) {
        SetLastError(member->error);
        return FALSE;
    }
    // Counts the terminator: a description of two units needs 6 bytes.
    std::size_t bytes = (member->description.size() + 1) * sizeof(char16_t);
    if (PropertyRegDataType != nullptr) *PropertyRegDataType = REG_SZ;
    // Written before the size check, so a call with a null buffer learns how much to allocate.
    if (RequiredSize != nullptr) *RequiredSize = static_cast<DWORD>(bytes);
    if (PropertyBuffer == nullptr || PropertyBufferSize < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(PropertyBuffer, member->description.c_str(), bytes);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Frees the set and all its descriptions; its handle and records must not be used afterwards.
// Success leaves the last error as it was.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    auto it = std::find(live_sets.begin(), live_sets.end(), DeviceInfoSet);
    if (it == live_sets.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete *it;
    live_sets.erase(it);
    return TRUE;
}
