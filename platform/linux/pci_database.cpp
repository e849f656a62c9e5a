// The scan of the PCI ID database, every line checked, and the lookup of the
// names that the adapters need.
#include "pci_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <set>

#include "interrupted.h"
#include "messages.h"
#include "pci_ids_grammar.h"
#include "text.h"
#include "trace_text.h"

namespace {

// The queries' IDs as one number that sorts by vendor, device, subvendor, subdevice.
std::uint64_t ids_key(std::uint16_t vendor, std::uint16_t device, std::uint16_t subvendor, std::uint16_t subdevice) {
    return std::uint64_t{vendor} << 48 | std::uint64_t{device} << 32 | std::uint32_t{subvendor} << 16 | subdevice;
}

struct Name {
    bool listed = false;
    std::string text;
    std::uint64_t line = 0;
};

// The IDs listed in a block, to find one listed twice: at once while they
// come in ascending order, as pci.ids keeps them, or else by one sort at the
// block's end, which keeps a block of any length linear in its lines.
struct Listed {
    std::vector<std::uint64_t> ids;  // id << 32 | line
    bool ascending = true;
};

// Adds `id`, listed at `line`; false where it repeats the one before it.
bool list_once(Listed& listed, std::uint32_t id, std::uint64_t line) {
    if (listed.ascending && !listed.ids.empty() && id <= listed.ids.back() >> 32) {
        if (id == listed.ids.back() >> 32) return false;
        listed.ascending = false;
    }
    listed.ids.push_back(std::uint64_t{id} << 32 | line);
    return true;
}

// An ID listed twice, with the first line that lists one again, as
// id << 32 | line; or 0. In ascending order a twin is found as it comes.
std::uint64_t first_twin(const Listed& listed) {
    if (listed.ascending) return 0;
    std::vector<std::uint64_t> ids = listed.ids;
    std::sort(ids.begin(), ids.end());
    std::uint64_t twin = 0;
    for (std::size_t i = 1; i < ids.size(); ++i) {
        std::uint64_t line = ids[i] & 0xffffffff;
        if (ids[i] >> 32 == ids[i - 1] >> 32 && (twin == 0 || line < (twin & 0xffffffff))) twin = ids[i];
    }
    return twin;
}

void clear(Listed& listed) {
    listed.ids.clear();
    listed.ascending = true;
}

// The lines that need no more than their shape and their order now, as one
// mask: a subsystem line where a device was seen and is not needed, a device
// line of a vendor that was seen, before the next device that a query needs.
// Each must stand after the one before it: `next_` holds the least order
// (`id_order`) that the next of each kind may have, and a device's must stay
// below `device_stop`. Fields, not an array that a line's kind would index:
// so the scan keeps them in registers.
struct QuickLines {
    static constexpr unsigned subsystem = 1, device = 2;
    static constexpr std::uint64_t no_stop = ~std::uint64_t{0};
    unsigned lines = 0;
    std::uint64_t next_device = 0, next_subsystem = 0;
    std::uint64_t device_stop = no_stop;  // the order of the next device that a query needs
};

// The order (`id_order`) of a device ID, as its line writes it.
std::uint64_t order_of(std::uint16_t id) {
    std::uint64_t order = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        unsigned digit = id >> shift & 0xf;
        order = order << 8 | (digit < 10 ? '0' + digit : 'a' + digit - 10);
    }
    return order;
}

// Where the scan stands, and what it keeps for the queries.
struct Scan {
    enum class Part { before_vendors, vendors, classes } part = Part::before_vendors;
    // A block that nobody reads: its lines are read past, those of generic
    // subsystems kept where a query needs them.
    enum class Block { none, reserved, generic_subsystems } block = Block::none;
    std::uint64_t line = 0;  // the number of the line taken, where it needs more than its shape
    int last_vendor = -1;
    std::uint16_t device = 0;  // of the last device line
    bool vendor_needed = false, device_needed = false, device_seen = false;
    // Every block's IDs listed, as only the needed ones are otherwise: the
    // second reading of a file whose IDs stand out of order where nobody
    // needs them, which the first cannot check for twins.
    bool exact = false, read_again = false;
    // The lines that need no more than their shape and their order now.
    QuickLines quick;

    std::vector<std::uint64_t> keys;               // the queries' IDs, sorted, each once
    std::size_t next_vendor = 0;                   // the first key of a vendor not passed yet
    std::size_t vendor_first = 0, vendor_end = 0;  // the keys of the needed vendor
    std::size_t device_first = 0, device_end = 0;  // and of its needed device
    Listed devices_listed;                         // in a vendor's block, read exactly
    Listed subsystems_listed;                      // in a device's block, read exactly
    // At the keys' positions: a vendor's name at its first key, a device's at its first, a subsystem's at its own.
    std::vector<Name> vendor_names, device_names, subsystem_names;

    std::vector<std::uint16_t> vendors;  // every vendor listed so far, in order
    std::uint16_t generic_vendor = 0;    // of the block of generic subsystems
    std::set<std::uint32_t> generic_listed;
    std::vector<std::uint32_t> generic_keys;  // the queries' subsystems, sorted, each once
    std::vector<Name> generic_names;          // at their positions
    std::bitset<256> classes_listed, subclasses_listed, interfaces_listed;  // of the class, of the subclass
    std::uint8_t device_class = 0, subclass = 0;
    bool subclass_seen = false;

    // Where the scan failed, 0 for the file as a whole, and why.
    std::uint64_t failed_line = 0;
    std::u16string why;
};

std::u16string vendor_text(const Scan& s) { return hex4(static_cast<std::uint16_t>(s.last_vendor)); }

std::u16string device_twice(const Scan& s, std::uint32_t device) {
    return format_line(trace_text::device_twice, {vendor_text(s), hex4(static_cast<std::uint16_t>(device))});
}

// The device whose block is open. A device line that no query needs leaves
// no ID but its order, as the least order of the next device line less one;
// read exactly, every device line is read in full.
std::uint16_t block_device(const Scan& s) {
    if (s.exact) return s.device;
    std::uint64_t order = s.quick.next_device - 1;
    unsigned id = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned c = order >> shift & 0xff;
        id = id << 4 | (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return static_cast<std::uint16_t>(id);
}

std::u16string subsystem_twice(const Scan& s, std::uint32_t subsystem) {
    return format_line(trace_text::subsystem_twice,
                       {hex4(static_cast<std::uint16_t>(subsystem >> 16)), hex4(static_cast<std::uint16_t>(subsystem)),
                        vendor_text(s), hex4(block_device(s))});
}

// Every failure here has this shape: it is noted, and the scan returns false.
// The first line that breaks a rule is the one named: a twin in a block still
// open, out of order, stands before the line that fails now.
bool fail(Scan& s, std::uint64_t line, std::u16string what) {
    for (const Listed* listed : {&s.devices_listed, &s.subsystems_listed}) {
        std::uint64_t twin = first_twin(*listed);
        std::uint64_t twin_line = twin & 0xffffffff;
        if (twin != 0 && (line == 0 || twin_line < line)) {
            line = twin_line;
            auto id = static_cast<std::uint32_t>(twin >> 32);
            what = listed == &s.devices_listed ? device_twice(s, id) : subsystem_twice(s, id);
        }
    }
    s.failed_line = line;
    s.why = std::move(what);
    return false;
}

// At the line taken, with the rule that it breaks.
bool fail(Scan& s, std::u16string_view format, std::initializer_list<FormatArg> args) {
    return fail(s, s.line, format_line(format, args));
}

// The end of a device's block, and of a vendor's: a twin listed there
// refuses the file.
bool end_device_block(Scan& s) {
    if (first_twin(s.subsystems_listed) != 0) return fail(s, s.line, {});
    clear(s.subsystems_listed);
    return true;
}
bool end_vendor_block(Scan& s) {
    if (!end_device_block(s)) return false;
    if (first_twin(s.devices_listed) != 0) return fail(s, s.line, {});
    clear(s.devices_listed);
    return true;
}

// An ID out of order in a block that nobody needs: the file is read again,
// every block listed.
bool read_again(Scan& s) {
    s.read_again = true;
    return false;
}

// A device's or a subsystem's ID in its block, `order` as `id_order` gives it.
// Read exactly, every ID is listed, to find a twin in any order. Otherwise
// each must follow the one before it, whose order was `next` - 1: a twin
// follows its first, and an ID out of order has the file read again, exactly.
template <typename Twin>
bool check_block_order(Scan& s, std::uint64_t& next, std::uint64_t order, Listed& listed, std::uint32_t id, Twin twin) {
    if (s.exact) return list_once(listed, id, s.line) || fail(s, s.line, twin());
    if (order >= next) {
        next = order + 1;
        return true;
    }
    return order + 1 == next ? fail(s, s.line, twin()) : read_again(s);
}

// The first key at or after `from` that is not below `key`.
std::size_t first_key(const Scan& s, std::size_t from, std::size_t to, std::uint64_t key) {
    return static_cast<std::size_t>(std::lower_bound(s.keys.begin() + static_cast<std::ptrdiff_t>(from),
                                                     s.keys.begin() + static_cast<std::ptrdiff_t>(to), key) -
                                    s.keys.begin());
}

// A line at the top, of any kind, ends the blocks before it.
bool end_blocks(Scan& s) {
    s.block = Scan::Block::none;
    s.device_seen = false;
    return end_vendor_block(s);
}

// Vendors stand in ascending order and the list of classes closes the file.
// Out of order is a vendor listed twice, a block put on top, or a device line
// that lost its tab: none of them can be trusted. In that order the needed
// vendors are met as the keys list them.
bool take_vendor(Scan& s, std::uint16_t id, std::string_view name) {
    if (!end_blocks(s)) return false;
    if (s.part == Scan::Part::classes) return fail(s, trace_text::vendor_after_classes, {hex4(id)});
    if (id <= s.last_vendor) {
        return fail(s, id == s.last_vendor ? trace_text::vendor_twice : trace_text::vendor_out_of_order, {hex4(id)});
    }
    s.part = Scan::Part::vendors;
    s.last_vendor = id;
    s.vendors.push_back(id);
    s.device_needed = false;
    s.quick.next_device = s.quick.next_subsystem = 0;
    auto vendor_of = [&](std::size_t k) { return s.keys[k] >> 48; };
    while (s.next_vendor < s.keys.size() && vendor_of(s.next_vendor) < id) ++s.next_vendor;
    s.vendor_needed = s.next_vendor < s.keys.size() && vendor_of(s.next_vendor) == id;
    s.quick.lines = s.exact ? 0 : QuickLines::device;
    s.quick.device_stop = QuickLines::no_stop;
    if (!s.vendor_needed) return true;
    s.vendor_first = s.vendor_end = s.next_vendor;
    while (s.vendor_end < s.keys.size() && vendor_of(s.vendor_end) == id) ++s.vendor_end;
    s.quick.device_stop = order_of(static_cast<std::uint16_t>(s.keys[s.vendor_first] >> 32));
    s.vendor_names[s.vendor_first] = {true, std::string(name), s.line};
    return true;
}

// `order` is the line's ID as `id_order` gives it.
bool take_device(Scan& s, std::uint16_t id, std::string_view name, std::uint64_t order) {
    if (s.part != Scan::Part::vendors) return fail(s, trace_text::device_outside_vendor, {hex4(id)});
    if (!end_device_block(s)) return false;
    s.device = id;
    s.device_needed = false;
    s.device_seen = true;
    s.quick.next_subsystem = 0;
    if (!check_block_order(s, s.quick.next_device, order, s.devices_listed, id, [&] { return device_twice(s, id); })) {
        return false;
    }
    if (!s.vendor_needed) {
        s.quick.lines = s.exact ? 0 : QuickLines::device | QuickLines::subsystem;
        return true;
    }
    auto vendor = static_cast<std::uint16_t>(s.last_vendor);
    s.device_first = first_key(s, s.vendor_first, s.vendor_end, ids_key(vendor, id, 0, 0));
    s.device_needed = s.device_first < s.vendor_end && (s.keys[s.device_first] >> 32 & 0xffff) == id;
    s.quick.lines = s.device_needed || s.exact ? 0 : QuickLines::device | QuickLines::subsystem;
    // The device lines before the next needed device are quick.
    s.quick.device_stop = s.device_first < s.vendor_end
                              ? order_of(static_cast<std::uint16_t>(s.keys[s.device_first] >> 32))
                              : QuickLines::no_stop;
    if (!s.device_needed) return true;
    // The keys of one device follow each other; the last device of the last
    // vendor has no key after its range to search for.
    s.device_end = s.device_first;
    while (s.device_end < s.vendor_end && s.keys[s.device_end] >> 32 == s.keys[s.device_first] >> 32) ++s.device_end;
    s.device_names[s.device_first] = {true, std::string(name), s.line};
    return true;
}

bool take_subsystem(Scan& s, std::uint16_t subvendor, std::uint16_t subdevice, std::string_view name,
                    std::uint64_t order) {
    if (s.part != Scan::Part::vendors || !(s.device_seen || (s.quick.lines & QuickLines::subsystem) != 0)) {
        return fail(s, trace_text::subsystem_outside_device, {hex4(subvendor), hex4(subdevice)});
    }
    std::uint32_t subsystem = std::uint32_t{subvendor} << 16 | subdevice;
    if (!check_block_order(s, s.quick.next_subsystem, order, s.subsystems_listed, subsystem,
                           [&] { return subsystem_twice(s, subsystem); })) {
        return false;
    }
    if (!s.device_needed) return true;
    // Most often a device is wanted with one subsystem; a search keeps many linear.
    const std::uint64_t* key = s.keys.data() + s.device_first;
    const std::uint64_t* end = s.keys.data() + s.device_end;
    if (end - key > 8) {
        key =
            std::lower_bound(key, end, ids_key(static_cast<std::uint16_t>(s.last_vendor), s.device, 0, 0) | subsystem);
    }
    while (key != end && static_cast<std::uint32_t>(*key) < subsystem) ++key;
    if (key != end && static_cast<std::uint32_t>(*key) == subsystem) {
        s.subsystem_names[static_cast<std::size_t>(key - s.keys.data())] = {true, std::string(name), s.line};
    }
    return true;
}

// "S vvvv": the generic subsystems of a vendor listed before.
bool take_generic_subsystems(Scan& s, std::uint16_t vendor) {
    if (!end_blocks(s)) return false;
    if (!std::binary_search(s.vendors.begin(), s.vendors.end(), vendor)) {
        return fail(s, trace_text::generic_vendor_unlisted, {hex4(vendor)});
    }
    s.block = Scan::Block::generic_subsystems;
    s.generic_vendor = vendor;
    s.quick.lines = 0;
    return true;
}

// "\tssss  name" in a block of generic subsystems.
bool take_generic_subsystem(Scan& s, std::uint16_t subdevice, std::string_view name) {
    std::uint32_t subsystem = std::uint32_t{s.generic_vendor} << 16 | subdevice;
    if (!s.generic_listed.insert(subsystem).second) {
        return fail(s, trace_text::generic_twice, {hex4(s.generic_vendor), hex4(subdevice)});
    }
    auto at = std::lower_bound(s.generic_keys.begin(), s.generic_keys.end(), subsystem);
    if (at != s.generic_keys.end() && *at == subsystem) {
        s.generic_names[static_cast<std::size_t>(at - s.generic_keys.begin())] = {true, std::string(name), s.line};
    }
    return true;
}

bool take_class(Scan& s, std::uint8_t id) {
    if (!end_blocks(s)) return false;
    s.part = Scan::Part::classes;
    s.vendor_needed = s.device_needed = s.subclass_seen = false;
    s.quick.lines = 0;
    if (s.classes_listed[id]) return fail(s, trace_text::class_twice, {hex2(id)});
    s.classes_listed.set(id);
    s.subclasses_listed.reset();
    s.device_class = id;
    return true;
}

bool take_subclass(Scan& s, std::uint8_t id) {
    if (s.part != Scan::Part::classes) return fail(s, trace_text::subclass_outside_classes, {hex2(id)});
    if (s.subclasses_listed[id]) return fail(s, trace_text::subclass_twice, {hex2(id), hex2(s.device_class)});
    s.subclasses_listed.set(id);
    s.interfaces_listed.reset();
    s.subclass = id;
    s.subclass_seen = true;
    return true;
}

bool take_interface(Scan& s, std::uint8_t id) {
    if (s.part != Scan::Part::classes || !s.subclass_seen) {
        return fail(s, trace_text::interface_outside_subclass, {hex2(id)});
    }
    if (s.interfaces_listed[id]) {
        return fail(s, trace_text::interface_twice, {hex2(id), hex2(s.device_class), hex2(s.subclass)});
    }
    s.interfaces_listed.set(id);
    return true;
}

// The order of a device line's ID at `p`, or of a subsystem line's two.
std::uint64_t device_order(const char* p) { return id_order(p + device_line.id); }
std::uint64_t subsystem_order(const char* p) {
    return id_order(p + subsystem_line.id) << 32 | id_order(p + subsystem_line.second);
}

__attribute__((noinline)) bool take_classified(Scan& s, const PciLine& line, const char* p) {
    switch (line.kind) {
    case PciLineKind::blank:
        return true;
    case PciLineKind::vendor:
        return take_vendor(s, line.id, line.name);
    case PciLineKind::device:
        return take_device(s, line.id, line.name, device_order(p));
    case PciLineKind::subsystem:
        return take_subsystem(s, line.id, line.subdevice, line.name, subsystem_order(p));
    case PciLineKind::device_class:
        return take_class(s, static_cast<std::uint8_t>(line.id));
    case PciLineKind::reserved_block:
        if (!end_blocks(s)) return false;
        // Its lines take the slow path, and are read past; the next line at
        // the top closes it.
        s.block = Scan::Block::reserved;
        s.quick.lines = 0;
        return true;
    case PciLineKind::generic_subsystems:
        return take_generic_subsystems(s, line.id);
    case PciLineKind::subclass:
        return take_subclass(s, static_cast<std::uint8_t>(line.id));
    case PciLineKind::interface:
        return take_interface(s, static_cast<std::uint8_t>(line.id));
    case PciLineKind::bad:
        break;
    }
    return fail(s, s.line, std::u16string(trace_text::not_an_entry));
}

// A line led by a tab in a block that nobody reads: any such line of a
// reserved block; in a block of generic subsystems, "\tssss name" only.
bool take_nested(Scan& s, std::string_view text) {
    if (s.block == Scan::Block::reserved) return true;
    PciLine line = classify_pci_ids_line(text);
    if (line.kind == PciLineKind::blank) return true;
    if (line.kind == PciLineKind::device) return take_generic_subsystem(s, line.id, line.name);
    return fail(s, s.line, std::u16string(trace_text::not_an_entry));
}

// A line of a shape that makes most of the file, where nobody needs it: only
// its order is checked, a subsystem of a device that was seen, a device of a
// vendor that was seen, each after the one before it. Those two are told
// apart without a branch, since they follow each other in no order the
// processor could learn. `classes` are its first 16 bytes' (`byte_classes`).
__attribute__((always_inline)) inline bool take_quick_line(QuickLines& q, const char* p, std::size_t length,
                                                           std::uint64_t classes) {
    bool subsystem = quick_shape(classes, length, subsystem_line);
    bool device = quick_shape(classes, length, device_line);
    if (((static_cast<unsigned>(subsystem) | static_cast<unsigned>(device) << 1) & q.lines) == 0) return false;
    // The line's order, of its kind's two IDs or one, chosen without a branch.
    std::uint64_t sub = -static_cast<std::uint64_t>(subsystem);
    std::uint64_t order = (subsystem_order(p) & sub) | (device_order(p) & ~sub);
    // Its kind's bounds, and their update, chosen without a branch too.
    std::uint64_t next = (q.next_subsystem & sub) | (q.next_device & ~sub);
    std::uint64_t stop = q.device_stop | sub;
    if (order < next || order >= stop) return false;
    // A device line starts its subsystems afresh, which are quick too, from the first.
    q.next_subsystem = (order + 1) & sub;
    q.next_device = ((order + 1) & ~sub) | (q.next_device & sub);
    q.lines |= QuickLines::subsystem;
    return true;
}

// One line, without its line feed, the `line`th; `p` has 16 bytes to read,
// whatever its length: any line but a quick one, and a quick one that its
// order refuses. The shapes that make most of the file are told at once.
template <Instructions isa>
__attribute__((noinline)) bool take_line(Scan& s, std::uint64_t line, const char* p, std::size_t length,
                                         std::uint64_t classes) {
    s.line = line;
    if (s.block != Scan::Block::none && length > 0 && p[0] == '\t') return take_nested(s, {p, length});
    // An empty line looks at its own place, one of the 16 bytes it may read.
    std::size_t n = length - ((length > 0) & blank_or_tab(p[length - (length > 0)]));
    auto id = [&](const LineShape& shape, std::size_t at) {
        return static_cast<std::uint16_t>(hex_at(p + at, shape.digits));
    };
    auto name = [&](const LineShape& shape) { return std::string_view(p + shape.name, n - shape.name); };
    if (quick_shape(classes, length, subsystem_line)) {
        return take_subsystem(s, id(subsystem_line, subsystem_line.id), id(subsystem_line, subsystem_line.second),
                              name(subsystem_line), subsystem_order(p));
    }
    if (quick_shape(classes, length, device_line)) {
        return take_device(s, id(device_line, device_line.id), name(device_line), device_order(p));
    }
    if (n > 0 && p[0] == '#') return true;
    if (quick_shape(classes, length, vendor_line)) {
        return take_vendor(s, id(vendor_line, vendor_line.id), name(vendor_line));
    }
    return take_classified(s, classify_pci_ids_line({p, length}), p);
}

// Every line of the file at `fd`.
template <Instructions isa>
__attribute__((noinline)) bool scan_lines(Scan& s, int fd, std::size_t piece) {
    std::uint64_t line = 0;
    int error = 0;
    // The quick lines' state in a local of its own, which the compiler keeps
    // in registers: in the scan it would be stored and loaded again every line.
    QuickLines quick = s.quick;
    auto take = [&](std::uint64_t number, const char* p, std::size_t length) __attribute__((always_inline)) {
        std::uint64_t classes = byte_classes<isa>(p);
        if (take_quick_line(quick, p, length, classes)) return true;
        s.quick = quick;
        bool taken = take_line<isa>(s, number, p, length, classes);
        quick = s.quick;
        return taken;
    };
    switch (read_lines<isa>(fd, piece, take, line, error)) {
    case ReadOutcome::whole:
        return true;
    case ReadOutcome::stopped:
        return false;
    case ReadOutcome::read_failed:
        return fail(s, 0, error_text(error));
    case ReadOutcome::too_large:
        return fail(s, 0, format_line(trace_text::database_too_large, {pci_ids_max_bytes >> 20}));
    case ReadOutcome::too_long:
        return fail(s, line, format_line(trace_text::line_too_long, {std::uint64_t{pci_ids_max_line}}));
    case ReadOutcome::nul_byte:
        return fail(s, line, std::u16string(trace_text::nul_byte));
    }
    return false;
}

// A needed name as it is shown; one that is not UTF-8 cannot be, and the
// first line that holds one is kept.
void decode(const Name& name, std::u16string& text, std::uint64_t& bad_line) {
    if (name.listed && !utf16_from_utf8(name.text, text) && (bad_line == 0 || name.line < bad_line)) {
        bad_line = name.line;
    }
}

// Sorted, each once.
template <typename T>
void sort_once(std::vector<T>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The whole file read, every block checked: once, and where the first reading
// meets IDs out of order where nobody needs them, again with every block listed.
bool scan_file(Scan& s, int fd, std::size_t piece, Instructions isa) {
    for (;;) {
        bool whole = isa == Instructions::vector ? scan_lines<Instructions::vector>(s, fd, piece)
                                                 : scan_lines<Instructions::portable>(s, fd, piece);
        if (whole || !s.read_again) return whole;
        if (::lseek(fd, 0, SEEK_SET) != 0) return fail(s, 0, error_text(errno));
        Scan again;
        again.exact = true;
        again.keys = std::move(s.keys);
        again.generic_keys = std::move(s.generic_keys);
        again.vendor_names.resize(again.keys.size());
        again.device_names.resize(again.keys.size());
        again.subsystem_names.resize(again.keys.size());
        again.generic_names.resize(again.generic_keys.size());
        s = std::move(again);
    }
}

bool scan(Scan& s, int fd, const std::vector<PciIds>& queries, std::vector<PciNames>& names, std::size_t piece,
          Instructions isa) {
    for (const PciIds& q : queries) {
        s.keys.push_back(ids_key(q.vendor, q.device, q.subvendor, q.subdevice));
        s.generic_keys.push_back(std::uint32_t{q.subvendor} << 16 | q.subdevice);
    }
    sort_once(s.keys);
    sort_once(s.generic_keys);
    // Room for every vendor of a database of today's size, at once.
    s.vendors.reserve(4096);
    s.vendor_names.resize(s.keys.size());
    s.device_names.resize(s.keys.size());
    s.subsystem_names.resize(s.keys.size());
    s.generic_names.resize(s.generic_keys.size());
    if (!scan_file(s, fd, piece, isa)) return false;
    // A whole database ends in its list of device classes: without it, it was cut.
    if (s.part != Scan::Part::classes) return fail(s, 0, std::u16string(trace_text::database_cut));

    // The names of each key, then of each query. A subsystem is named by the
    // device's own entry, else by its vendor's generic subsystems, else, where
    // its IDs are the device's, by the device's name.
    std::vector<PciNames> by_key(s.keys.size());
    std::uint64_t bad_line = 0;
    for (std::size_t k = 0, vendor = 0, device = 0; k < s.keys.size(); ++k) {
        if (k == 0 || s.keys[k] >> 48 != s.keys[k - 1] >> 48) vendor = k;
        if (k == 0 || s.keys[k] >> 32 != s.keys[k - 1] >> 32) device = k;
        auto subsystem_ids = static_cast<std::uint32_t>(s.keys[k]);
        const Name* subsystem = &s.subsystem_names[k];
        if (!subsystem->listed) {
            subsystem = &s.generic_names[static_cast<std::size_t>(
                std::lower_bound(s.generic_keys.begin(), s.generic_keys.end(), subsystem_ids) -
                s.generic_keys.begin())];
        }
        if (!subsystem->listed && subsystem_ids == static_cast<std::uint32_t>(s.keys[k] >> 32)) {
            subsystem = &s.device_names[device];
        }
        PciNames& n = by_key[k];
        n.vendor_listed = s.vendor_names[vendor].listed;
        n.device_listed = s.device_names[device].listed;
        n.subsystem_listed = subsystem->listed;
        decode(s.vendor_names[vendor], n.vendor, bad_line);
        decode(s.device_names[device], n.device, bad_line);
        decode(*subsystem, n.subsystem, bad_line);
    }
    if (bad_line != 0) return fail(s, bad_line, std::u16string(trace_text::name_not_utf8));
    names.clear();
    for (const PciIds& q : queries) {
        std::uint64_t key = ids_key(q.vendor, q.device, q.subvendor, q.subdevice);
        names.push_back(by_key[first_key(s, 0, s.keys.size(), key)]);
    }
    return true;
}

}  // namespace

bool read_pci_ids(int fd, std::string_view path, const std::vector<PciIds>& queries, std::vector<PciNames>& names,
                  std::u16string& why, std::size_t piece, Instructions isa) {
    Scan s;
    if (scan(s, fd, queries, names, piece, isa)) return true;
    std::u16string place = printable(path);
    if (s.failed_line != 0) place = format_line(trace_text::line_place, {place, s.failed_line});
    why = format_line(trace_text::failure, {place, s.why});
    return false;
}

bool lookup_pci_ids(const std::vector<std::string>& paths, const std::vector<PciIds>& queries,
                    std::vector<PciNames>& names, std::u16string& why) {
    for (const std::string& path : paths) {
        // A FIFO would block the open without O_NONBLOCK.
        int fd = again_if_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
        if (fd < 0) {
            int error = errno;
            // Only a database that is not there makes way for the next path.
            if (error == ENOENT || error == ENOTDIR) continue;
            why = failure_line(path, error);
            return false;
        }
        // A FIFO would block, and a device such as /dev/zero never ends.
        struct stat st;
        bool whole = false;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            why = failure_line(path, trace_text::not_regular_file);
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
