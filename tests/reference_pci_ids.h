// A plain reading of the PCI ID database, written apart from the program's
// scan to check it: every entry goes into a map, and anything that breaks the
// format refuses the whole file. Slow and simple on purpose.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// Looks up PCI names by reading the whole database text into ordered maps first, then answering
// each query from them. The parser splits the text into lines and walks them once, carrying the
// current vendor, device, section and block from line to line, so the meaning of an indented line
// depends on those before it. One line outside the format makes the result empty. Repeated devices
// and subsystems are only noted while parsing; the lookup refuses when a query touches one, or
// when a name it would return is not UTF-8.
struct Entry {
    std::string vendor, device, subsystem;  // UTF-8 as in the file; empty: not listed
    bool has_vendor = false, has_device = false, has_subsystem = false;
};

struct Database {
    std::map<std::uint16_t, std::string> vendors;
    std::map<std::uint32_t, std::string> devices;     // vendor << 16 | device
    std::map<std::uint64_t, std::string> subsystems;  // device key << 32 | subvendor << 16 | subdevice
    // Repeats do not stop the parse. The maps keep the first name, and these two sets let the
    // lookup refuse just the queries that touch a repeat.
    std::set<std::uint16_t> vendors_with_a_device_twice;
    std::set<std::uint32_t> devices_with_a_subsystem_twice;
};

// Well-formed UTF-8 as the Unicode standard's table of byte sequences gives it.
inline bool is_utf8(std::string_view s) {
    auto in = [](unsigned char c, int lo, int hi) { return c >= lo && c <= hi; };
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(s.data() + i);
        std::size_t left = s.size() - i;
        // The length left is tested before any byte past the first is read, so a sequence cut off
        // at the end fails. The narrower second-byte ranges shut out overlong forms (after e0,
        // f0), surrogates (after ed) and values above U+10FFFF (after f4).
        if (b[0] <= 0x7f) {
            i += 1;
        } else if (in(b[0], 0xc2, 0xdf) && left >= 2 && in(b[1], 0x80, 0xbf)) {
            i += 2;
        } else if (left >= 3 && in(b[2], 0x80, 0xbf) &&
                   ((b[0] == 0xe0 && in(b[1], 0xa0, 0xbf)) || (in(b[0], 0xe1, 0xec) && in(b[1], 0x80, 0xbf)) ||
                    (b[0] == 0xed && in(b[1], 0x80, 0x9f)) || (in(b[0], 0xee, 0xef) && in(b[1], 0x80, 0xbf)))) {
            i += 3;
        } else if (left >= 4 && in(b[2], 0x80, 0xbf) && in(b[3], 0x80, 0xbf) &&
                   ((b[0] == 0xf0 && in(b[1], 0x90, 0xbf)) || (in(b[0], 0xf1, 0xf3) && in(b[1], 0x80, 0xbf)) ||
                    (b[0] == 0xf4 && in(b[1], 0x80, 0x8f)))) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

inline bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// `digits` hex digits at the start of `s`, as a number; -1 if they are not there.
inline long hex_prefix(std::string_view s, std::size_t digits) {
    // Needed before the loop, which indexes without a check. Text after the digits is left to the
    // caller: "8086  x" with 4 digits gives 0x8086.
    if (s.size() < digits) return -1;
    long value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (!is_hex(s[i])) return -1;
        value = value * 16 + std::stol(std::string(1, s[i]), nullptr, 16);
    }
    return value;
}

// "ID  name" with a name of one character or more: the name, or nothing.
inline std::optional<std::string> name_after(std::string_view s, std::size_t at) {
    // The size test comes first because substr throws when `at` lies past the end. Just two spaces
    // are taken off; a third becomes part of the name.
    if (s.size() <= at + 2 || s.substr(at, 2) != "  ") return std::nullopt;
    return std::string(s.substr(at + 2));
}

inline std::optional<Database> parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos || text.size() > (std::size_t{64} << 20)) return std::nullopt;
    std::vector<std::string_view> lines;
    // A last line without a newline still counts, and a final newline adds no empty line after it.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    Database db;
    enum { before_vendors, in_vendors, in_classes } part = before_vendors;
    long vendor = -1, device = -1;
    bool subclass = false, classes = false;
    std::set<std::uint32_t> seen_devices, seen_subsystems;
    // Blocks kept for later use, "X ..." for a capital X but C: read past with
    // their lines; "S vvvv", generic subsystems: lines "\tssss  name".
    enum { no_block, reserved_block, generic_block } block = no_block;
    for (std::string_view line : lines) {
        // Measured before trimming, so a trailing carriage return counts towards the 1024.
        if (line.size() > 1024) return std::nullopt;
        // Decided before the trim below, which would turn a bare "X " into "X" and hide the block.
        bool opens_block = line.size() >= 2 && line[0] >= 'A' && line[0] <= 'Z' && line[0] != 'C' && line[1] == ' ';
        // One character at most is removed: a name followed by two spaces keeps one of them.
        if (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        // Blank lines and comments, indented or not, change no state, so they may stand inside a
        // block. Past this point the line has a character that is not a tab, so `tabs` is a valid
        // position.
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        std::size_t tabs = line.find_first_not_of('\t');
        std::string_view rest = line.substr(tabs);
        if (tabs > 0 && block == reserved_block) continue;
        if (tabs > 0 && block == generic_block) {
            if (tabs == 1 && hex_prefix(rest, 4) >= 0 && name_after(rest, 4)) continue;
            return std::nullopt;
        }
        // A block lasts until the next line without a tab, whatever that line is.
        if (tabs == 0) block = no_block;
        if (opens_block && line[0] == 'S') {
            // The name is optional here: "S 1af4" alone has size 6 and passes, but anything longer
            // needs two spaces and a name.
            if (line.size() < 6 || hex_prefix(line.substr(2), 4) < 0 || (line.size() > 6 && !name_after(line, 6))) {
                return std::nullopt;
            }
            block = generic_block;
            continue;
        }
        if (opens_block) {
            block = reserved_block;
            continue;
        }
        if (tabs == 0) {
            long id = hex_prefix(rest, 4);
            std::optional<std::string> name = name_after(rest, 4);
            if (id >= 0 && name) {
                // Vendor IDs must rise strictly, which also refuses a repeated vendor, and none
                // may follow a class. Starting from -1 lets 0000 be the first.
                if (part == in_classes || id <= vendor) return std::nullopt;
                part = in_vendors;
                vendor = id;
                // Without this reset, a subsystem line directly under the new vendor would be
                // filed under the previous vendor's device number.
                device = -1;
                seen_devices.clear();
                db.vendors[static_cast<std::uint16_t>(id)] = *name;
                continue;
            }
            // "C 02  name" fails the vendor test above because its second character is a space,
            // while "C123  name" has already been taken as a vendor.
            if (rest.size() > 2 && rest[0] == 'C' && rest[1] == ' ' && hex_prefix(rest.substr(2), 2) >= 0 &&
                name_after(rest, 4)) {
                part = in_classes;
                classes = true;
                subclass = false;
                continue;
            }
            return std::nullopt;
        }
        if (tabs == 1 && part == in_vendors) {
            long id = hex_prefix(rest, 4);
            std::optional<std::string> name = name_after(rest, 4);
            if (id < 0 || !name) return std::nullopt;
            device = id;
            std::uint32_t key = static_cast<std::uint32_t>(vendor << 16 | id);
            // The key holds the vendor too: vendor 8086 with device 1533 gives 0x80861533.
            if (!seen_devices.insert(key).second) {
                db.vendors_with_a_device_twice.insert(static_cast<std::uint16_t>(vendor));
            }
            // Subsystem repeats are judged within one device entry, so the set starts empty for
            // each.
            seen_subsystems.clear();
            db.devices.emplace(key, *name);
            continue;
        }
        if (tabs == 2 && part == in_vendors && device >= 0) {
            long sv = hex_prefix(rest, 4);
            // The line is "ssss dddd  name": the second ID starts at 5 and the name's two spaces
            // at 9.
            long sd = rest.size() > 5 && rest[4] == ' ' ? hex_prefix(rest.substr(5), 4) : -1;
            std::optional<std::string> name = name_after(rest, 9);
            if (sv < 0 || sd < 0 || !name) return std::nullopt;
            std::uint32_t device_key = static_cast<std::uint32_t>(vendor << 16 | device);
            if (!seen_subsystems.insert(static_cast<std::uint32_t>(sv << 16 | sd)).second) {
                db.devices_with_a_subsystem_twice.insert(device_key);
            }
            // Device key 0x80861533 with subsystem 1028 0001 gives 0x8086153310280001. emplace
            // leaves an earlier name in place.
            db.subsystems.emplace(std::uint64_t{device_key} << 32 | std::uint64_t(sv << 16 | sd), *name);
            continue;
        }
        // Class lines are checked for form but not stored. A two-tab line below is accepted only
        // once its class has had a subclass.
        if (tabs == 1 && part == in_classes && hex_prefix(rest, 2) >= 0 && name_after(rest, 2)) {
            subclass = true;
            continue;
        }
        if (tabs == 2 && part == in_classes && subclass && hex_prefix(rest, 2) >= 0 && name_after(rest, 2)) {
            continue;
        }
        // Reached by lines that fit no level, such as three tabs, or a tab before the first
        // vendor.
        return std::nullopt;
    }
    // At least one class line is required, so empty text, or a file cut off before its classes, is
    // refused.
    if (!classes) return std::nullopt;
    return db;
}

struct Query {
    std::uint16_t vendor, device, subvendor, subdevice;
};

// The names of each query, or nothing where the file does not serve them.
inline std::optional<std::vector<Entry>> lookup(const std::vector<Query>& queries,
                                                std::string_view text) {
    std::optional<Database> db = parse(text);
    if (!db) return std::nullopt;
    std::vector<Entry> out;
    for (const Query& q : queries) {
        std::uint32_t device_key = std::uint32_t{q.vendor} << 16 | q.device;
        // One such query refuses the whole list, but a repeat that no query touches does no harm.
        if (db->vendors_with_a_device_twice.count(q.vendor) ||
            db->devices_with_a_subsystem_twice.count(device_key)) {
            return std::nullopt;
        }
        Entry e;
        if (auto v = db->vendors.find(q.vendor); v != db->vendors.end()) {
            e.has_vendor = true;
            e.vendor = v->second;
        }
        if (auto d = db->devices.find(device_key); d != db->devices.end()) {
            e.has_device = true;
            e.device = d->second;
        }
        // The subvendor is widened before the shift so that its top bit does not land in the sign
        // bit of an int.
        std::uint64_t sub_key = std::uint64_t{device_key} << 32 | std::uint32_t{q.subvendor} << 16 | q.subdevice;
        if (auto s = db->subsystems.find(sub_key); s != db->subsystems.end()) {
            e.has_subsystem = true;
            e.subsystem = s->second;
        }
        // A name that is shown must be text.
        if (!is_utf8(e.vendor) || !is_utf8(e.device) || !is_utf8(e.subsystem)) return std::nullopt;
        out.push_back(e);
    }
    // One entry per query, in the same order; an ID that was not found leaves its flag false and
    // its name empty.
    return out;
}

}  // namespace reference
