#include "pci_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "text.h"

namespace {

bool hex_at(std::string_view s, std::size_t at, std::size_t digits, std::uint16_t& value) {
    value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        int d = hex_digit(s[i]);
        if (d < 0) return false;
        value = static_cast<std::uint16_t>(value << 4 | d);
    }
    return true;
}

// `s` is an ID of `digits` at `at`, then two blanks and a name.
bool entry_at(std::string_view s, std::size_t at, std::size_t digits, std::uint16_t& id) {
    std::size_t name_at = at + digits + 2;
    return s.size() > name_at && hex_at(s, at, digits, id) && s[name_at - 2] == ' ' &&
           s[name_at - 1] == ' ';
}

// Lines of at most pci_ids_max_line bytes, read in pieces; the whole text is
// bounded and holds no NUL byte.
struct LineReader {
    int fd;
    std::size_t piece;
    std::vector<char> buffer;  // a partial line, then a piece
    std::size_t start = 0, end = 0;
    std::uint64_t total = 0;
    bool at_end = false;
};

enum class Next { line, end, bad };

Next next_line(LineReader& r, std::string_view& line) {
    for (;;) {
        const char* s = r.buffer.data() + r.start;
        std::size_t held = r.end - r.start;
        if (const void* nl = std::memchr(s, '\n', held)) {
            std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - s);
            if (n > pci_ids_max_line) return Next::bad;
            line = {s, n};
            r.start += n + 1;
            return Next::line;
        }
        if (held > pci_ids_max_line) return Next::bad;
        if (r.at_end) {
            if (held == 0) return Next::end;
            line = {s, held};
            r.start = r.end;
            return Next::line;
        }
        std::memmove(r.buffer.data(), s, held);
        r.start = 0;
        r.end = held;
        ssize_t n;
        do {
            n = ::read(r.fd, r.buffer.data() + r.end, r.piece);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return Next::bad;
        if (n == 0) {
            r.at_end = true;
            continue;
        }
        r.total += static_cast<std::uint64_t>(n);
        if (r.total > pci_ids_max_bytes ||
            std::memchr(r.buffer.data() + r.end, '\0', static_cast<std::size_t>(n)) != nullptr) {
            return Next::bad;
        }
        r.end += static_cast<std::size_t>(n);
    }
}

std::uint32_t device_key(std::uint16_t vendor, std::uint16_t device) {
    return std::uint32_t{vendor} << 16 | device;
}

std::uint64_t subsystem_key(std::uint32_t device, std::uint16_t subvendor, std::uint16_t subdevice) {
    return std::uint64_t{device} << 32 | device_key(subvendor, subdevice);
}

// Where the scan stands, and the names of the entries that are needed.
struct Scan {
    enum class Part { before_vendors, vendors, classes } part = Part::before_vendors;
    int last_vendor = -1;
    std::uint32_t device = 0;  // vendor << 16 | device, of the last device line
    bool vendor_needed = false, device_seen = false, device_needed = false, subclass_seen = false;
    std::set<std::uint16_t> vendors;     // needed
    std::set<std::uint32_t> devices;     // needed: vendor << 16 | device
    std::set<std::uint64_t> subsystems;  // needed: device << 32 | subvendor << 16 | subdevice
    std::map<std::uint64_t, std::string> vendor_names, device_names, subsystem_names;
    std::bitset<65536> devices_listed;             // in the needed vendor's block
    std::vector<std::uint32_t> subsystems_wanted;  // of the needed device: subvendor << 16 | subdevice
    std::vector<std::uint32_t> subsystems_listed;  // in the needed device's block
};

// The end of a needed device's block: a subsystem listed twice there refuses
// the file. Sorting once keeps a block of any length linear in its lines.
bool no_twins(std::vector<std::uint32_t>& listed) {
    std::sort(listed.begin(), listed.end());
    bool twice = std::adjacent_find(listed.begin(), listed.end()) != listed.end();
    listed.clear();
    return !twice;
}

bool end_device_block(Scan& s) { return s.subsystems_listed.empty() || no_twins(s.subsystems_listed); }

bool take_line(Scan& s, const PciLine& line) {
    switch (line.kind) {
    case PciLineKind::blank:
        return true;
    case PciLineKind::vendor:
        // Vendors stand in ascending order and the list of classes closes the
        // file. Out of order is a vendor listed twice, a block put on top, or a
        // device line that lost its tab: none of them can be trusted.
        if (!end_device_block(s) || s.part == Scan::Part::classes || line.id <= s.last_vendor) return false;
        s.part = Scan::Part::vendors;
        s.last_vendor = line.id;
        s.device = device_key(line.id, 0);
        s.device_seen = s.device_needed = false;
        s.vendor_needed = s.vendors.count(line.id) != 0;
        if (s.vendor_needed) {
            s.devices_listed.reset();
            s.vendor_names[line.id] = line.name;
        }
        return true;
    case PciLineKind::device:
        if (s.part != Scan::Part::vendors || !end_device_block(s)) return false;
        s.device_seen = true;
        s.device = (s.device & 0xffff0000) | line.id;
        s.device_needed = s.vendor_needed && s.devices.count(s.device) != 0;
        if (!s.vendor_needed) return true;
        if (s.devices_listed[line.id]) return false;
        s.devices_listed.set(line.id);
        if (!s.device_needed) return true;
        s.device_names[s.device] = line.name;
        s.subsystems_wanted.clear();
        for (auto it = s.subsystems.lower_bound(subsystem_key(s.device, 0, 0));
             it != s.subsystems.end() && *it >> 32 == s.device; ++it) {
            s.subsystems_wanted.push_back(static_cast<std::uint32_t>(*it));
        }
        return true;
    case PciLineKind::subsystem: {
        if (s.part != Scan::Part::vendors || !s.device_seen) return false;
        if (!s.device_needed) return true;
        std::uint32_t subsystem = device_key(line.id, line.subdevice);
        s.subsystems_listed.push_back(subsystem);
        for (std::uint32_t wanted : s.subsystems_wanted) {
            if (wanted == subsystem) s.subsystem_names[subsystem_key(s.device, line.id, line.subdevice)] = line.name;
        }
        return true;
    }
    case PciLineKind::device_class:
        if (!end_device_block(s)) return false;
        s.part = Scan::Part::classes;
        s.vendor_needed = s.device_seen = s.device_needed = s.subclass_seen = false;
        return true;
    case PciLineKind::subclass:
        s.subclass_seen = true;
        return s.part == Scan::Part::classes;
    case PciLineKind::interface:
        return s.part == Scan::Part::classes && s.subclass_seen;
    case PciLineKind::bad:
        break;
    }
    return false;
}

// A name the database lists at `key`; one that is not UTF-8 cannot be shown.
bool take_name(const std::map<std::uint64_t, std::string>& names, std::uint64_t key, bool& listed,
               std::u16string& name) {
    auto it = names.find(key);
    listed = it != names.end();
    return !listed || utf16_from_utf8(it->second, name);
}

}  // namespace

PciLine classify_pci_ids_line(std::string_view s) {
    if (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    PciLine line;
    // The shapes first: they are most of the file, and none of them can be
    // read as a blank line or a comment.
    bool tab = !s.empty() && s[0] == '\t';
    if (tab && s.size() > 1 && s[1] == '\t') {
        if (entry_at(s, 7, 4, line.subdevice) && hex_at(s, 2, 4, line.id) && s[6] == ' ') {
            line.kind = PciLineKind::subsystem;
            line.name = s.substr(13);
        } else if (entry_at(s, 2, 2, line.id)) {
            line.kind = PciLineKind::interface;
        }
    } else if (tab) {
        if (entry_at(s, 1, 4, line.id)) {
            line.kind = PciLineKind::device;
            line.name = s.substr(7);
        } else if (entry_at(s, 1, 2, line.id)) {
            line.kind = PciLineKind::subclass;
        }
    } else if (entry_at(s, 0, 4, line.id)) {
        line.kind = PciLineKind::vendor;
        line.name = s.substr(6);
    } else if (s.size() > 1 && s[0] == 'C' && s[1] == ' ' && entry_at(s, 2, 2, line.id)) {
        line.kind = PciLineKind::device_class;
    }
    if (line.kind == PciLineKind::bad) {
        std::size_t first = s.find_first_not_of(" \t");
        if (first == std::string_view::npos || s[first] == '#') line.kind = PciLineKind::blank;
    }
    return line;
}

bool read_pci_ids(int fd, const std::vector<PciIds>& queries, std::vector<PciNames>& names,
                  std::size_t piece) {
    Scan scan;
    for (const PciIds& q : queries) {
        scan.vendors.insert(q.vendor);
        scan.devices.insert(device_key(q.vendor, q.device));
        scan.subsystems.insert(subsystem_key(device_key(q.vendor, q.device), q.subvendor, q.subdevice));
    }
    LineReader reader{fd, piece, std::vector<char>(pci_ids_max_line + piece)};
    for (std::string_view text;;) {
        Next next = next_line(reader, text);
        if (next == Next::end) break;
        if (next == Next::bad || !take_line(scan, classify_pci_ids_line(text))) return false;
    }
    // A whole database ends in its list of device classes: without it, it was cut.
    if (scan.part != Scan::Part::classes) return false;
    names.assign(queries.size(), PciNames{});
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const PciIds& q = queries[i];
        PciNames& n = names[i];
        std::uint32_t device = device_key(q.vendor, q.device);
        if (!take_name(scan.vendor_names, q.vendor, n.vendor_listed, n.vendor) ||
            !take_name(scan.device_names, device, n.device_listed, n.device) ||
            (!take_name(scan.subsystem_names, subsystem_key(device, q.subvendor, q.subdevice),
                                           n.subsystem_listed, n.subsystem))) {
            return false;
        }
    }
    return true;
}

bool lookup_pci_ids(const std::vector<std::string>& paths, const std::vector<PciIds>& queries,
                    std::vector<PciNames>& names) {
    for (const std::string& path : paths) {
        // A FIFO would block the open without O_NONBLOCK.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // Only a database that is not there makes way for the next path.
            if (errno == ENOENT || errno == ENOTDIR) continue;
            return false;
        }
        // A FIFO would block, and a device such as /dev/zero never ends.
        struct stat st;
        bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_pci_ids(fd, queries, names);
        ::close(fd);
        return whole;
    }
    return false;
}
