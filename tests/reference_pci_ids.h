// A plain reading of the PCI ID database, written apart from the program's
// scan to check it: lspci's way of reading the file, step by step as its
// format describes it, with every entry put in a map, and the refusals that
// the program makes beside lspci's, each named where it is made. Anything
// that breaks the format refuses the whole file. Slow and simple on purpose.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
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
    std::map<std::uint64_t, std::string> subsystems;  // (vendor << 16 | device) << 32 | subvendor << 16 | subdevice
    std::map<std::uint32_t, std::string> generic;     // subvendor << 16 | subdevice
};

// Why the program refuses a file that lspci reads: the rules it keeps beside
// lspci's, against damage. `none` where lspci would refuse it too, or where
// the file is read.
enum class OwnRule {
    none,
    vendor_order,          // vendors in ascending order, each once
    vendor_after_classes,  // the list of device classes ends the file
    no_classes,            // a file without it was cut
    interface_outside_subclass,
    long_line_cut_by_cr,  // a line longer than lspci reads, which lspci reads as two after its CR
    too_large,            // more than 64 MiB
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

inline bool is_white(char c) { return c == ' ' || c == '\t'; }

// An ID, or -1: 64 bits wide on every target, so that no shift of one runs
// into a sign bit where `long` has 32.
using Id = std::int64_t;

// `digits` hex digits at `at` in `s`, as a number; -1 if they are not there.
inline Id hex_at(std::string_view s, std::size_t at, std::size_t digits) {
    if (s.size() < at + digits) return -1;
    Id value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

// After an ID that ends at `at`: one blank or tab, then the name, after any
// more of them; the name has one character or more.
inline std::optional<std::string> name_at(std::string_view s, std::size_t at) {
    if (s.size() <= at || !is_white(s[at])) return std::nullopt;
    std::size_t name = at + 1;
    while (name < s.size() && is_white(s[name])) ++name;
    if (name == s.size()) return std::nullopt;
    return std::string(s.substr(name));
}

// The text of each line as lspci gives it, or nothing where lspci stops: the
// bytes up to a line feed, at most 1022 of them; the text ends at the first
// CR, and in the last line, after which no line feed stands, at the first CR
// or NUL byte. A NUL byte before the first CR of any other line ends the
// reading.
struct Lines {
    std::vector<std::string_view> text;
    bool whole = true;
    bool long_line_cut_by_cr = false;  // lspci would read on, the rest of the line as one of its own
};
inline Lines lines_of(std::string_view file) {
    Lines lines;
    for (std::size_t start = 0; start < file.size();) {
        std::size_t feed = file.find('\n', start);
        bool last = feed == std::string_view::npos;
        std::string_view raw = file.substr(start, (last ? file.size() : feed) - start);
        std::size_t cut = raw.find_first_of(std::string_view("\r\0", 2));
        if (raw.size() > 1022) {
            lines.whole = false;
            lines.long_line_cut_by_cr = cut != std::string_view::npos && raw[cut] == '\r' && cut <= 1022;
            return lines;
        }
        if (cut != std::string_view::npos && raw[cut] == '\0' && !last) {
            lines.whole = false;
            return lines;
        }
        lines.text.push_back(raw.substr(0, cut));
        if (last) break;
        start = feed + 1;
    }
    return lines;
}

struct Reading {
    std::optional<Database> db;   // what lspci and the program read, or nothing
    bool lspci_reads = false;     // lspci reads it
    std::size_t lspci_line = 0;   // where lspci stops, where it does
    OwnRule own = OwnRule::none;  // the program's own rule that refuses what lspci reads
    std::size_t line = 0;         // the first line that the program refuses, 0 for the file as a whole
};

// The file read as lspci reads it, and as the program does, which keeps its
// own rules beside: lspci's reading and the program's agree but where `own`
// names a rule.
inline Reading read(std::string_view file) {
    Reading r;
    Lines lines = lines_of(file);
    std::size_t number = 0;
    std::size_t own_line = 0;
    // lspci stops at the line taken, the program there or at its own rule's line before it.
    auto stop = [&]() {
        r.lspci_line = number;
        r.line = own_line != 0 ? own_line : number;
        return r;
    };
    enum Category { none, vendor, device, subsystem, generic, klass, subclass, interface, unknown };
    Category cat = none;
    Id id1 = 0, id2 = 0;
    std::set<std::tuple<int, Id, Id, Id, Id>> entries;  // lspci's: a second of any is refused
    Database db;
    Id last_vendor = -1;
    bool classes = false;
    OwnRule own = OwnRule::none;
    auto own_rule = [&](OwnRule rule) {
        if (own == OwnRule::none) {
            own = rule;
            own_line = number;
        }
    };
    for (std::string_view line : lines.text) {
        ++number;
        if (!line.empty() && is_white(line.back())) line.remove_suffix(1);
        std::size_t first = 0;
        while (first < line.size() && is_white(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;
        std::size_t nest = 0;
        while (nest < line.size() && line[nest] == '\t') ++nest;
        std::string_view p = line.substr(nest);
        std::optional<std::string> name;
        std::tuple<int, Id, Id, Id, Id> entry;
        if (nest == 0) {
            if (p.size() > 1 && p[0] == 'C' && p[1] == ' ') {
                id1 = hex_at(p, 2, 2);
                if (id1 < 0 || !(name = name_at(p, 4))) return stop();
                cat = klass;
                classes = true;
                entry = {klass, id1, 0, 0, 0};
            } else if (p.size() > 1 && p[0] == 'S' && p[1] == ' ') {
                id1 = hex_at(p, 2, 4);
                if (id1 < 0 || p.size() != 6) return stop();
                if (!db.vendors.count(static_cast<std::uint16_t>(id1))) return stop();
                cat = generic;
                continue;
            } else if (p.size() > 1 && p[0] >= 'A' && p[0] <= 'Z' && p[1] == ' ') {
                cat = unknown;
                continue;
            } else {
                id1 = hex_at(p, 0, 4);
                if (id1 < 0 || !(name = name_at(p, 4))) return stop();
                cat = vendor;
                if (classes) own_rule(OwnRule::vendor_after_classes);
                if (id1 <= last_vendor) own_rule(OwnRule::vendor_order);
                last_vendor = id1;
                entry = {vendor, id1, 0, 0, 0};
                db.vendors.emplace(static_cast<std::uint16_t>(id1), *name);
            }
        } else if (cat == unknown) {
            continue;
        } else if (nest == 1 && (cat == vendor || cat == device || cat == subsystem)) {
            id2 = hex_at(p, 0, 4);
            if (id2 < 0 || !(name = name_at(p, 4))) return stop();
            cat = device;
            entry = {device, id1, id2, 0, 0};
            db.devices.emplace(static_cast<std::uint32_t>(id1 << 16 | id2), *name);
        } else if (nest == 1 && cat == generic) {
            Id sub = hex_at(p, 0, 4);
            if (sub < 0 || !(name = name_at(p, 4))) return stop();
            entry = {generic, id1, sub, 0, 0};
            db.generic.emplace(static_cast<std::uint32_t>(id1 << 16 | sub), *name);
        } else if (nest == 1 && (cat == klass || cat == subclass || cat == interface)) {
            id2 = hex_at(p, 0, 2);
            if (id2 < 0 || !(name = name_at(p, 2))) return stop();
            cat = subclass;
            entry = {subclass, id1, id2, 0, 0};
        } else if (nest == 2 && (cat == device || cat == subsystem)) {
            Id sv = hex_at(p, 0, 4), sd = p.size() > 4 && is_white(p[4]) ? hex_at(p, 5, 4) : -1;
            if (sv < 0 || sd < 0 || !(name = name_at(p, 9))) return stop();
            cat = subsystem;
            entry = {subsystem, id1, id2, sv, sd};
            std::uint64_t device_key = static_cast<std::uint64_t>(id1) << 16 | static_cast<std::uint64_t>(id2);
            db.subsystems.emplace(device_key << 32 | static_cast<std::uint64_t>(sv) << 16 | static_cast<std::uint64_t>(sd),
                                  *name);
        } else if (nest == 2 && (cat == klass || cat == subclass || cat == interface)) {
            Id pi = hex_at(p, 0, 2);
            if (pi < 0 || !(name = name_at(p, 2))) return stop();
            if (cat == klass) own_rule(OwnRule::interface_outside_subclass);
            cat = interface;
            entry = {interface, id1, id2, pi, 0};
        } else {
            return stop();
        }
        if (!entries.insert(entry).second) return stop();
    }
    if (!lines.whole) {
        // The line after the last one read.
        ++number;
        if (lines.long_line_cut_by_cr) {
            r.own = OwnRule::long_line_cut_by_cr;
            r.line = own_line != 0 ? own_line : number;
            return r;
        }
        return stop();
    }
    r.lspci_reads = true;
    // Found at the end, after any other.
    if (own == OwnRule::none && file.size() > (std::size_t{64} << 20)) own = OwnRule::too_large;
    if (own == OwnRule::none && !classes) own = OwnRule::no_classes;
    r.own = own;
    r.line = own_line;
    if (own == OwnRule::none) r.db = std::move(db);
    return r;
}

inline std::optional<Database> parse(std::string_view text) { return read(text).db; }

struct Query {
    std::uint16_t vendor, device, subvendor, subdevice;
};

// The names of one query, as lspci gives them: the subsystem by the device's
// own entry, else by its vendor's generic subsystems, else, where its IDs are
// the device's, by the device's name. (lspci skips the device's own entries
// for vendor or device 0000; the program does not.)
inline Entry names_of(const Database& db, const Query& q) {
    Entry e;
    std::uint32_t device_key = std::uint32_t{q.vendor} << 16 | q.device;
    std::uint32_t subsystem_ids = std::uint32_t{q.subvendor} << 16 | q.subdevice;
    if (auto v = db.vendors.find(q.vendor); v != db.vendors.end()) {
        e.has_vendor = true;
        e.vendor = v->second;
    }
    if (auto d = db.devices.find(device_key); d != db.devices.end()) {
        e.has_device = true;
        e.device = d->second;
    }
    if (auto s = db.subsystems.find(std::uint64_t{device_key} << 32 | subsystem_ids); s != db.subsystems.end()) {
        e.has_subsystem = true;
        e.subsystem = s->second;
    } else if (auto g = db.generic.find(subsystem_ids); g != db.generic.end()) {
        e.has_subsystem = true;
        e.subsystem = g->second;
    } else if (subsystem_ids == device_key && e.has_device) {
        e.has_subsystem = true;
        e.subsystem = e.device;
    }
    return e;
}

// The names of each query, or nothing where the file does not serve them: a
// name that is shown must be text.
inline std::optional<std::vector<Entry>> lookup(const std::vector<Query>& queries, std::string_view text) {
    std::optional<Database> db = parse(text);
    if (!db) return std::nullopt;
    std::vector<Entry> out;
    for (const Query& q : queries) {
        Entry e = names_of(*db, q);
        if (!is_utf8(e.vendor) || !is_utf8(e.device) || !is_utf8(e.subsystem)) return std::nullopt;
        out.push_back(e);
    }
    return out;
}

}  // namespace reference
