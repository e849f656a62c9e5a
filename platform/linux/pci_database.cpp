#include "pci_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>

#include "output.h"
#include "text.h"
#include "trace_text.h"

namespace {

// Four, or two, hex digits at `s` as a number, or -1.
inline int hex4_at(const char* s) {
    int a = hex_digit(s[0]), b = hex_digit(s[1]), c = hex_digit(s[2]), d = hex_digit(s[3]);
    return (a | b | c | d) < 0 ? -1 : a << 12 | b << 8 | c << 4 | d;
}
inline int hex2_at(const char* s) {
    int a = hex_digit(s[0]), b = hex_digit(s[1]);
    return (a | b) < 0 ? -1 : a << 4 | b;
}

// `s` is an ID of `digits` at `at`, then two blanks and a name.
bool entry_at(std::string_view s, std::size_t at, std::size_t digits, std::uint16_t& id) {
    std::size_t name_at = at + digits + 2;
    if (s.size() <= name_at || s[name_at - 2] != ' ' || s[name_at - 1] != ' ') return false;
    int value = digits == 4 ? hex4_at(s.data() + at) : hex2_at(s.data() + at);
    id = static_cast<std::uint16_t>(value);
    return value >= 0;
}

std::u16string hex2(std::uint16_t value) { return hex4(value, false).substr(2); }

// The queries' IDs as one number that sorts by vendor, device, subvendor, subdevice.
std::uint64_t ids_key(std::uint16_t vendor, std::uint16_t device, std::uint16_t subvendor, std::uint16_t subdevice) {
    return std::uint64_t{vendor} << 48 | std::uint64_t{device} << 32 | std::uint32_t{subvendor} << 16 | subdevice;
}

struct Name {
    bool listed = false;
    std::string text;
    std::uint64_t line = 0;
};

// Where the scan stands, and what it keeps for the queries.
struct Scan {
    enum class Part { before_vendors, vendors, classes } part = Part::before_vendors;
    std::uint64_t line = 0;  // the number of the last line taken
    int last_vendor = -1;
    std::uint16_t device = 0;  // of the last device line
    bool device_seen = false, vendor_needed = false, device_needed = false, subclass_seen = false;

    std::vector<std::uint64_t> keys;  // the queries' IDs, sorted, each once
    std::bitset<65536> vendors;       // needed
    std::size_t vendor_first = 0, vendor_end = 0;       // the keys of the needed vendor
    std::size_t device_first = 0, device_end = 0;       // and of its needed device
    std::bitset<65536> devices_needed, devices_listed;  // in the needed vendor's block
    std::vector<std::uint64_t> subsystems_listed;       // in the needed device's block: subsystem << 32 | line
    bool subsystems_ascending = true;                   // as pci.ids keeps them
    // At the keys' positions: a vendor's name at its first key, a device's at its first, a subsystem's at its own.
    std::vector<Name> vendor_names, device_names, subsystem_names;

    std::uint64_t fault_line = 0;  // 0: the file as a whole
    std::u16string fault;
};

bool fault(Scan& s, std::uint64_t line, std::u16string what) {
    s.fault_line = line;
    s.fault = std::move(what);
    return false;
}

bool fault(Scan& s, std::u16string_view format, std::initializer_list<std::u16string_view> args) {
    return fault(s, s.line, format_line(format, args));
}

// The end of a needed device's block: a subsystem listed twice there refuses
// the file, at the first line that lists one again. A block in ascending order
// was checked line by line; any other is sorted once, which keeps a block of
// any length linear in its lines.
bool end_device_block(Scan& s) {
    std::vector<std::uint64_t>& listed = s.subsystems_listed;
    bool ascending = s.subsystems_ascending;
    s.subsystems_ascending = true;
    if (ascending) {
        listed.clear();
        return true;
    }
    std::sort(listed.begin(), listed.end());
    std::uint64_t twin = 0;
    for (std::size_t i = 1; i < listed.size(); ++i) {
        if (listed[i] >> 32 == listed[i - 1] >> 32 && (twin == 0 || (listed[i] & 0xffffffff) < (twin & 0xffffffff))) {
            twin = listed[i];
        }
    }
    listed.clear();
    if (twin == 0) return true;
    auto subvendor = static_cast<std::uint16_t>(twin >> 48), subdevice = static_cast<std::uint16_t>(twin >> 32);
    return fault(s, twin & 0xffffffff,
                 format_line(trace_text::subsystem_twice, {hex4(subvendor, false), hex4(subdevice, false),
                                                           hex4(static_cast<std::uint16_t>(s.last_vendor), false),
                                                           hex4(s.device, false)}));
}

// The first key at or after `from` that is not below `key`.
std::size_t first_key(const Scan& s, std::size_t from, std::size_t to, std::uint64_t key) {
    return static_cast<std::size_t>(std::lower_bound(s.keys.begin() + static_cast<std::ptrdiff_t>(from),
                                                     s.keys.begin() + static_cast<std::ptrdiff_t>(to), key) -
                                    s.keys.begin());
}

// Vendors stand in ascending order and the list of classes closes the file.
// Out of order is a vendor listed twice, a block put on top, or a device line
// that lost its tab: none of them can be trusted.
bool take_vendor(Scan& s, std::uint16_t id, std::string_view name) {
    if (!end_device_block(s)) return false;
    if (s.part == Scan::Part::classes) return fault(s, trace_text::vendor_after_classes, {hex4(id, false)});
    if (id <= s.last_vendor) {
        return fault(s, id == s.last_vendor ? trace_text::vendor_twice : trace_text::vendor_out_of_order,
                     {hex4(id, false)});
    }
    s.part = Scan::Part::vendors;
    s.last_vendor = id;
    s.device_seen = s.device_needed = false;
    s.vendor_needed = s.vendors[id];
    if (!s.vendor_needed) return true;
    s.vendor_first = first_key(s, 0, s.keys.size(), ids_key(id, 0, 0, 0));
    s.vendor_end = first_key(s, s.vendor_first, s.keys.size(), ids_key(id, 0xffff, 0xffff, 0xffff) + 1);
    s.devices_needed.reset();
    s.devices_listed.reset();
    for (std::size_t k = s.vendor_first; k < s.vendor_end; ++k) s.devices_needed.set(s.keys[k] >> 32 & 0xffff);
    s.vendor_names[s.vendor_first] = {true, std::string(name), s.line};
    return true;
}

bool take_device(Scan& s, std::uint16_t id, std::string_view name) {
    if (s.part != Scan::Part::vendors) return fault(s, trace_text::device_outside_vendor, {hex4(id, false)});
    if (!end_device_block(s)) return false;
    s.device_seen = true;
    s.device = id;
    s.device_needed = false;
    if (!s.vendor_needed) return true;
    // Only a needed vendor's devices are checked for twins: elsewhere a twin changes no answer.
    if (s.devices_listed[id]) {
        return fault(s, trace_text::device_twice, {hex4(static_cast<std::uint16_t>(s.last_vendor), false), hex4(id, false)});
    }
    s.devices_listed.set(id);
    if (!s.devices_needed[id]) return true;
    s.device_needed = true;
    auto vendor = static_cast<std::uint16_t>(s.last_vendor);
    s.device_first = first_key(s, s.vendor_first, s.vendor_end, ids_key(vendor, id, 0, 0));
    s.device_end = first_key(s, s.device_first, s.vendor_end, ids_key(vendor, id, 0xffff, 0xffff) + 1);
    s.device_names[s.device_first] = {true, std::string(name), s.line};
    return true;
}

bool take_subsystem(Scan& s, std::uint16_t subvendor, std::uint16_t subdevice, std::string_view name) {
    if (s.part != Scan::Part::vendors || !s.device_seen) {
        return fault(s, trace_text::subsystem_outside_device, {hex4(subvendor, false), hex4(subdevice, false)});
    }
    if (!s.device_needed) return true;
    std::uint32_t subsystem = std::uint32_t{subvendor} << 16 | subdevice;
    std::vector<std::uint64_t>& listed = s.subsystems_listed;
    if (s.subsystems_ascending && !listed.empty() && subsystem <= listed.back() >> 32) {
        if (subsystem == listed.back() >> 32) {
            return fault(s, trace_text::subsystem_twice,
                         {hex4(subvendor, false), hex4(subdevice, false),
                          hex4(static_cast<std::uint16_t>(s.last_vendor), false), hex4(s.device, false)});
        }
        s.subsystems_ascending = false;
    }
    listed.push_back(std::uint64_t{subsystem} << 32 | s.line);
    // Most often a device is wanted with one subsystem; a search keeps many linear.
    const std::uint64_t* key = s.keys.data() + s.device_first;
    const std::uint64_t* end = s.keys.data() + s.device_end;
    if (end - key > 8) {
        key = std::lower_bound(key, end, ids_key(static_cast<std::uint16_t>(s.last_vendor), s.device, 0, 0) | subsystem);
    }
    while (key != end && static_cast<std::uint32_t>(*key) < subsystem) ++key;
    if (key != end && static_cast<std::uint32_t>(*key) == subsystem) {
        s.subsystem_names[static_cast<std::size_t>(key - s.keys.data())] = {true, std::string(name), s.line};
    }
    return true;
}

bool take_classified(Scan& s, const PciLine& line) {
    switch (line.kind) {
    case PciLineKind::blank:
        return true;
    case PciLineKind::vendor:
        return take_vendor(s, line.id, line.name);
    case PciLineKind::device:
        return take_device(s, line.id, line.name);
    case PciLineKind::subsystem:
        return take_subsystem(s, line.id, line.subdevice, line.name);
    case PciLineKind::device_class:
        if (!end_device_block(s)) return false;
        s.part = Scan::Part::classes;
        s.vendor_needed = s.device_seen = s.device_needed = s.subclass_seen = false;
        return true;
    case PciLineKind::subclass:
        if (s.part != Scan::Part::classes) return fault(s, trace_text::subclass_outside_classes, {hex2(line.id)});
        s.subclass_seen = true;
        return true;
    case PciLineKind::interface:
        if (s.part != Scan::Part::classes || !s.subclass_seen) {
            return fault(s, trace_text::interface_outside_subclass, {hex2(line.id)});
        }
        return true;
    case PciLineKind::bad:
        break;
    }
    return fault(s, s.line, std::u16string(trace_text::not_an_entry));
}

// One line, without its line feed. The shapes that make most of the file are
// told here at once; the rest, and what these checks refuse, as any line is.
bool take_line(Scan& s, const char* p, std::size_t length) {
    ++s.line;
    std::size_t n = length;
    if (n > 0 && (p[n - 1] == '\r' || p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
    if (n > 13 && p[0] == '\t' && p[1] == '\t' && p[6] == ' ' && p[11] == ' ' && p[12] == ' ') {
        int subvendor = hex4_at(p + 2), subdevice = hex4_at(p + 7);
        if ((subvendor | subdevice) >= 0) {
            return take_subsystem(s, static_cast<std::uint16_t>(subvendor), static_cast<std::uint16_t>(subdevice),
                                  {p + 13, n - 13});
        }
    } else if (n > 7 && p[0] == '\t' && p[5] == ' ' && p[6] == ' ') {
        int id = hex4_at(p + 1);
        if (id >= 0) return take_device(s, static_cast<std::uint16_t>(id), {p + 7, n - 7});
    } else if (n > 0 && p[0] == '#') {
        return true;
    } else if (n > 6 && p[4] == ' ' && p[5] == ' ') {
        int id = hex4_at(p);
        if (id >= 0) return take_vendor(s, static_cast<std::uint16_t>(id), {p + 6, n - 6});
    }
    return take_classified(s, classify_pci_ids_line({p, length}));
}

// The line feeds and the NUL bytes of 64 bytes, one bit each.
struct Marks {
    std::uint64_t line_ends, nuls;
};

Marks marks_plain(const char* p) {
    Marks m{0, 0};
    for (int i = 0; i < 64; ++i) {
        m.line_ends |= std::uint64_t{p[i] == '\n'} << i;
        m.nuls |= std::uint64_t{p[i] == '\0'} << i;
    }
    return m;
}

Marks marks(const char* p, LineEnds ends) {
#ifdef __SSE2__
    if (ends == LineEnds::vector) {
        const __m128i line_feed = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
        Marks m{0, 0};
        for (int i = 0; i < 4; ++i) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            m.line_ends |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, line_feed)))}
                           << (16 * i);
            m.nuls |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))} << (16 * i);
        }
        return m;
    }
#endif
    static_cast<void>(ends);
    return marks_plain(p);
}

// Every line of the file at `fd`, read in pieces: at most pci_ids_max_line
// bytes each and pci_ids_max_bytes in all, with no NUL byte.
bool scan_lines(Scan& s, int fd, std::size_t piece, LineEnds ends) {
    // A partial line, a piece, and room for the last 64 bytes' marks.
    std::vector<char> buffer(pci_ids_max_line + piece + 64);
    char* b = buffer.data();
    std::size_t held = 0;  // the bytes of a partial line at the buffer's start
    std::uint64_t total = 0;
    for (;;) {
        ssize_t n;
        do {
            n = ::read(fd, b + held, piece);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            std::string_view text = std::strerror(errno);
            return fault(s, 0, std::u16string(text.begin(), text.end()));
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > pci_ids_max_bytes) return fault(s, 0, std::u16string(trace_text::database_too_large));
        std::size_t end = held + static_cast<std::size_t>(n), start = 0;
        for (std::size_t at = held; at < end; at += 64) {
            Marks m = marks(b + at, ends);
            if (end - at < 64) {
                std::uint64_t inside = (std::uint64_t{1} << (end - at)) - 1;
                m.line_ends &= inside;
                m.nuls &= inside;
            }
            std::uint64_t before_nul = m.nuls != 0 ? (m.nuls & (~m.nuls + 1)) - 1 : ~std::uint64_t{0};
            for (std::uint64_t e = m.line_ends & before_nul; e != 0; e &= e - 1) {
                std::size_t line_end = at + static_cast<std::size_t>(__builtin_ctzll(e));
                if (line_end - start > pci_ids_max_line) {
                    return fault(s, s.line + 1, std::u16string(trace_text::line_too_long));
                }
                if (!take_line(s, b + start, line_end - start)) return false;
                start = line_end + 1;
            }
            if (m.nuls != 0) return fault(s, s.line + 1, std::u16string(trace_text::nul_byte));
        }
        held = end - start;
        if (held > pci_ids_max_line) return fault(s, s.line + 1, std::u16string(trace_text::line_too_long));
        std::memmove(b, b + start, held);
    }
    return held == 0 || take_line(s, b, held);
}

// A needed name as it is shown; one that is not UTF-8 cannot be.
bool decode(const Name& name, std::u16string& text, std::uint64_t& bad_line) {
    if (!name.listed || utf16_from_utf8(name.text, text)) return true;
    if (bad_line == 0 || name.line < bad_line) bad_line = name.line;
    return false;
}

bool scan(Scan& s, int fd, const std::vector<PciIds>& queries, std::vector<PciNames>& names, std::size_t piece,
          LineEnds ends) {
    for (const PciIds& q : queries) {
        s.keys.push_back(ids_key(q.vendor, q.device, q.subvendor, q.subdevice));
        s.vendors.set(q.vendor);
    }
    std::sort(s.keys.begin(), s.keys.end());
    s.keys.erase(std::unique(s.keys.begin(), s.keys.end()), s.keys.end());
    s.vendor_names.resize(s.keys.size());
    s.device_names.resize(s.keys.size());
    s.subsystem_names.resize(s.keys.size());
    if (!scan_lines(s, fd, piece, ends)) return false;
    // A whole database ends in its list of device classes: without it, it was cut.
    if (s.part != Scan::Part::classes) return fault(s, 0, std::u16string(trace_text::database_cut));

    // The names of each key, then of each query.
    std::vector<PciNames> by_key(s.keys.size());
    std::uint64_t bad_line = 0;
    for (std::size_t k = 0, vendor = 0, device = 0; k < s.keys.size(); ++k) {
        if (k == 0 || s.keys[k] >> 48 != s.keys[k - 1] >> 48) vendor = k;
        if (k == 0 || s.keys[k] >> 32 != s.keys[k - 1] >> 32) device = k;
        PciNames& n = by_key[k];
        n.vendor_listed = s.vendor_names[vendor].listed;
        n.device_listed = s.device_names[device].listed;
        n.subsystem_listed = s.subsystem_names[k].listed;
        decode(s.vendor_names[vendor], n.vendor, bad_line);
        decode(s.device_names[device], n.device, bad_line);
        decode(s.subsystem_names[k], n.subsystem, bad_line);
    }
    if (bad_line != 0) return fault(s, bad_line, std::u16string(trace_text::name_not_utf8));
    names.clear();
    for (const PciIds& q : queries) {
        std::uint64_t key = ids_key(q.vendor, q.device, q.subvendor, q.subdevice);
        names.push_back(by_key[first_key(s, 0, s.keys.size(), key)]);
    }
    return true;
}

}  // namespace

PciLine classify_pci_ids_line(std::string_view s) {
    if (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    PciLine line;
    // The shapes first: none of them can be read as a blank line or a comment.
    bool tab = !s.empty() && s[0] == '\t';
    if (tab && s.size() > 1 && s[1] == '\t') {
        int subvendor = s.size() > 13 ? hex4_at(s.data() + 2) : -1;
        if (subvendor >= 0 && s[6] == ' ' && entry_at(s, 7, 4, line.subdevice)) {
            line.id = static_cast<std::uint16_t>(subvendor);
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

bool read_pci_ids(int fd, std::string_view path, const std::vector<PciIds>& queries, std::vector<PciNames>& names,
                  std::u16string& why, std::size_t piece, LineEnds ends) {
    Scan s;
    if (scan(s, fd, queries, names, piece, ends)) return true;
    std::u16string place = printable(path);
    if (s.fault_line != 0) place = format_line(trace_text::line_place, {place, decimal(s.fault_line)});
    why = format_line(trace_text::failure, {place, s.fault});
    return false;
}

bool lookup_pci_ids(const std::vector<std::string>& paths, const std::vector<PciIds>& queries,
                    std::vector<PciNames>& names, std::u16string& why) {
    for (const std::string& path : paths) {
        // A FIFO would block the open without O_NONBLOCK.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            int error = errno;
            // Only a database that is not there makes way for the next path.
            if (error == ENOENT || error == ENOTDIR) continue;
            std::string_view text = std::strerror(error);
            why = format_line(trace_text::failure, {printable(path), std::u16string(text.begin(), text.end())});
            return false;
        }
        // A FIFO would block, and a device such as /dev/zero never ends.
        struct stat st;
        bool whole = false;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            why = format_line(trace_text::failure, {printable(path), trace_text::not_regular_file});
        } else {
            whole = read_pci_ids(fd, path, queries, names, why);
        }
        ::close(fd);
        return whole;
    }
    std::u16string places;
    for (const std::string& path : paths) places += (places.empty() ? u"" : u", ") + printable(path);
    why = format_line(trace_text::failure, {places, trace_text::no_database});
    return false;
}
