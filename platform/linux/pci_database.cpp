#include "pci_database.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <memory>

#include "interrupted.h"
#include "output.h"
#include "text.h"
#include "trace_text.h"

namespace {

// Four, or two, hex digits at `s` as a number, or a negative one: a digit
// that is none is -1, and shifted left it stays negative, so does the whole.
inline int hex4_at(const char* s) {
    return hex_digit(s[0]) * 4096 | hex_digit(s[1]) * 256 | hex_digit(s[2]) * 16 | hex_digit(s[3]);
}
inline int hex2_at(const char* s) { return hex_digit(s[0]) * 16 | hex_digit(s[1]); }

// `s` is an ID of `digits` at `at`, then two blanks and a name.
bool entry_at(std::string_view s, std::size_t at, std::size_t digits, std::uint16_t& id) {
    std::size_t name_at = at + digits + 2;
    if (s.size() <= name_at || s[name_at - 2] != ' ' || s[name_at - 1] != ' ') return false;
    int value = digits == 4 ? hex4_at(s.data() + at) : hex2_at(s.data() + at);
    id = static_cast<std::uint16_t>(value);
    return value >= 0;
}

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

// The block's end: an ID listed twice, with the first line that lists one
// again, as id << 32 | line; or 0.
std::uint64_t first_twin(Listed& listed) {
    std::uint64_t twin = 0;
    if (!listed.ascending) {
        std::sort(listed.ids.begin(), listed.ids.end());
        for (std::size_t i = 1; i < listed.ids.size(); ++i) {
            std::uint64_t line = listed.ids[i] & 0xffffffff;
            if (listed.ids[i] >> 32 == listed.ids[i - 1] >> 32 && (twin == 0 || line < (twin & 0xffffffff))) {
                twin = listed.ids[i];
            }
        }
    }
    listed.ids.clear();
    listed.ascending = true;
    return twin;
}

// Where the scan stands, and what it keeps for the queries.
struct Scan {
    enum class Part { before_vendors, vendors, classes } part = Part::before_vendors;
    // A block that nobody reads: its lines are read past, those of generic
    // subsystems checked for their shape.
    enum class Block { none, reserved, generic_subsystems } block = Block::none;
    std::uint64_t line = 0;  // the number of the line taken, where it needs more than its shape
    int last_vendor = -1;
    std::uint16_t device = 0;  // of the last device line
    bool vendor_needed = false, device_needed = false, subclass_seen = false;
    // The lines that need no more than their shape now, as one mask: a
    // subsystem line where a device was seen and is not needed, a device
    // line in the block of a vendor that is not needed.
    static constexpr unsigned quick_subsystem = 1, quick_device = 2;
    unsigned quick = 0;

    std::vector<std::uint64_t> keys;               // the queries' IDs, sorted, each once
    std::size_t next_vendor = 0;                   // the first key of a vendor not passed yet
    std::size_t vendor_first = 0, vendor_end = 0;  // the keys of the needed vendor
    std::size_t device_first = 0, device_end = 0;  // and of its needed device
    // The devices listed in the needed vendor's block; made for the first one.
    std::unique_ptr<std::bitset<65536>> devices_listed;
    Listed subsystems_listed;  // in the needed device's block
    // At the keys' positions: a vendor's name at its first key, a device's at its first, a subsystem's at its own.
    std::vector<Name> vendor_names, device_names, subsystem_names;

    std::uint64_t fault_line = 0;  // 0: the file as a whole
    std::u16string fault;
};

// A device line was taken in this vendor's block, as a subsystem line needs:
// it is needed, or its subsystems need no more than their shape.
bool device_seen(const Scan& s) { return s.device_needed || (s.quick & Scan::quick_subsystem) != 0; }

bool fault(Scan& s, std::uint64_t line, std::u16string what) {
    s.fault_line = line;
    s.fault = std::move(what);
    return false;
}

bool fault(Scan& s, std::u16string_view format, std::initializer_list<std::u16string_view> args) {
    return fault(s, s.line, format_line(format, args));
}

std::u16string vendor_text(const Scan& s) { return hex4(static_cast<std::uint16_t>(s.last_vendor), false); }

bool subsystem_twice(Scan& s, std::uint64_t line, std::uint32_t subsystem) {
    return fault(s, line,
                 format_line(trace_text::subsystem_twice, {hex4(static_cast<std::uint16_t>(subsystem >> 16), false),
                                                           hex4(static_cast<std::uint16_t>(subsystem), false),
                                                           vendor_text(s), hex4(s.device, false)}));
}

// The end of a needed device's block: a subsystem listed twice there refuses
// the file. Elsewhere a twin changes no answer.
bool end_device_block(Scan& s) {
    if (s.subsystems_listed.ids.empty()) return true;
    std::uint64_t twin = first_twin(s.subsystems_listed);
    return twin == 0 || subsystem_twice(s, twin & 0xffffffff, static_cast<std::uint32_t>(twin >> 32));
}

// The first key at or after `from` that is not below `key`.
std::size_t first_key(const Scan& s, std::size_t from, std::size_t to, std::uint64_t key) {
    return static_cast<std::size_t>(std::lower_bound(s.keys.begin() + static_cast<std::ptrdiff_t>(from),
                                                     s.keys.begin() + static_cast<std::ptrdiff_t>(to), key) -
                                    s.keys.begin());
}

// Vendors stand in ascending order and the list of classes closes the file.
// Out of order is a vendor listed twice, a block put on top, or a device line
// that lost its tab: none of them can be trusted. In that order the needed
// vendors are met as the keys list them.
bool take_vendor(Scan& s, std::uint16_t id, std::string_view name) {
    if (!end_device_block(s)) return false;
    s.block = Scan::Block::none;
    if (s.part == Scan::Part::classes) return fault(s, trace_text::vendor_after_classes, {hex4(id, false)});
    if (id <= s.last_vendor) {
        return fault(s, id == s.last_vendor ? trace_text::vendor_twice : trace_text::vendor_out_of_order,
                     {hex4(id, false)});
    }
    s.part = Scan::Part::vendors;
    s.last_vendor = id;
    s.device_needed = false;
    auto vendor_of = [&](std::size_t k) { return s.keys[k] >> 48; };
    while (s.next_vendor < s.keys.size() && vendor_of(s.next_vendor) < id) ++s.next_vendor;
    s.vendor_needed = s.next_vendor < s.keys.size() && vendor_of(s.next_vendor) == id;
    s.quick = s.vendor_needed ? 0 : Scan::quick_device;
    if (!s.vendor_needed) return true;
    s.vendor_first = s.vendor_end = s.next_vendor;
    while (s.vendor_end < s.keys.size() && vendor_of(s.vendor_end) == id) ++s.vendor_end;
    s.vendor_names[s.vendor_first] = {true, std::string(name), s.line};
    if (s.devices_listed) {
        s.devices_listed->reset();
    } else {
        s.devices_listed = std::make_unique<std::bitset<65536>>();
    }
    return true;
}

bool take_device(Scan& s, std::uint16_t id, std::string_view name) {
    if (s.part != Scan::Part::vendors) return fault(s, trace_text::device_outside_vendor, {hex4(id, false)});
    if (!end_device_block(s)) return false;
    s.device = id;
    s.device_needed = false;
    if (!s.vendor_needed) {
        s.quick = Scan::quick_device | Scan::quick_subsystem;
        return true;
    }
    // Only a needed vendor's devices are checked for twins.
    if ((*s.devices_listed)[id]) return fault(s, trace_text::device_twice, {vendor_text(s), hex4(id, false)});
    s.devices_listed->set(id);
    auto vendor = static_cast<std::uint16_t>(s.last_vendor);
    s.device_first = first_key(s, s.vendor_first, s.vendor_end, ids_key(vendor, id, 0, 0));
    s.device_needed = s.device_first < s.vendor_end && (s.keys[s.device_first] >> 32 & 0xffff) == id;
    s.quick = s.device_needed ? 0 : Scan::quick_subsystem;
    if (!s.device_needed) return true;
    // The keys of one device follow each other; the last device of the last
    // vendor has no key after its range to search for.
    s.device_end = s.device_first;
    while (s.device_end < s.vendor_end && s.keys[s.device_end] >> 32 == s.keys[s.device_first] >> 32) ++s.device_end;
    s.device_names[s.device_first] = {true, std::string(name), s.line};
    return true;
}

bool take_subsystem(Scan& s, std::uint16_t subvendor, std::uint16_t subdevice, std::string_view name) {
    if (s.part != Scan::Part::vendors || !device_seen(s)) {
        return fault(s, trace_text::subsystem_outside_device, {hex4(subvendor, false), hex4(subdevice, false)});
    }
    if (!s.device_needed) return true;
    std::uint32_t subsystem = std::uint32_t{subvendor} << 16 | subdevice;
    if (!list_once(s.subsystems_listed, subsystem, s.line)) return subsystem_twice(s, s.line, subsystem);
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

__attribute__((noinline)) bool take_classified(Scan& s, const PciLine& line) {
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
        s.block = Scan::Block::none;
        s.vendor_needed = s.device_needed = s.subclass_seen = false;
        s.quick = 0;
        return true;
    case PciLineKind::reserved_block:
    case PciLineKind::generic_subsystems:
        // Its lines take the slow path, to the block's own rules; the next
        // vendor or class line closes the blocks before it.
        s.block = line.kind == PciLineKind::reserved_block ? Scan::Block::reserved : Scan::Block::generic_subsystems;
        s.quick = 0;
        return true;
    case PciLineKind::subclass:
        if (s.part != Scan::Part::classes)
            return fault(s, trace_text::subclass_outside_classes, {hex2(static_cast<std::uint8_t>(line.id))});
        s.subclass_seen = true;
        return true;
    case PciLineKind::interface:
        if (s.part != Scan::Part::classes || !s.subclass_seen) {
            return fault(s, trace_text::interface_outside_subclass, {hex2(static_cast<std::uint8_t>(line.id))});
        }
        return true;
    case PciLineKind::bad:
        break;
    }
    return fault(s, s.line, std::u16string(trace_text::not_an_entry));
}

// A line led by a tab in a block that nobody reads: any such line of a
// reserved block; in a block of generic subsystems, "\tssss  name" only.
bool take_nested(Scan& s, std::string_view text) {
    if (s.block == Scan::Block::reserved) return true;
    PciLineKind kind = classify_pci_ids_line(text).kind;
    if (kind == PciLineKind::device || kind == PciLineKind::blank) return true;
    return fault(s, s.line, std::u16string(trace_text::not_an_entry));
}

// One blank or tab, or a CR, that ends a line is not part of it.
inline bool trailing(char c) {
    auto u = static_cast<unsigned char>(c);
    constexpr std::uint64_t blanks = std::uint64_t{1} << ' ' | 1 << '\t' | 1 << '\r';
    return (u < 64) & static_cast<bool>(blanks >> (u & 63) & 1);
}

// Which of the 16 bytes at `p` are hex digits (bits 0 to 15), blanks (16 to
// 31) and tabs (32 to 47): the common shapes are told from these at once.
template <LineEnds ends>
inline std::uint64_t shape_of(const char* p) {
#ifdef __SSE2__
    if constexpr (ends == LineEnds::vector) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A byte is in [low, low + n) when byte - low + 0x80, as a signed byte,
        // is below n - 128: one add and one compare a range. Setting bit 5
        // turns 'A'-'F' into 'a'-'f', for the letters only: it would make
        // digits of control bytes too.
        __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - '0'))),
                                       _mm_set1_epi8(static_cast<char>(10 - 128)));
        __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
        __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(lower, _mm_set1_epi8(static_cast<char>(0x80 - 'a'))),
                                        _mm_set1_epi8(static_cast<char>(6 - 128)));
        auto bits = [](__m128i m) { return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))}; };
        return bits(_mm_or_si128(digit, letter)) | bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))) << 16 |
               bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))) << 32;
    }
#endif
    struct Classes {
        std::uint64_t of[256];
        constexpr Classes() : of{} {
            for (int c = 0; c < 256; ++c) {
                bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                of[c] = std::uint64_t{hex} | std::uint64_t{c == ' '} << 16 | std::uint64_t{c == '\t'} << 32;
            }
        }
    };
    static constexpr Classes classes{};
    // The shapes have nothing past their 13th byte to tell.
    std::uint64_t shape = 0;
    for (unsigned i = 0; i < 13; ++i) shape |= classes.of[static_cast<unsigned char>(p[i])] << i;
    return shape;
}

// The shapes as those bits: where the hex digits, blanks and tabs must stand.
constexpr std::uint64_t shape_bits(unsigned hex, unsigned blanks, unsigned tabs) {
    return hex | std::uint64_t{blanks} << 16 | std::uint64_t{tabs} << 32;
}
constexpr std::uint64_t subsystem_shape = shape_bits(0x7bc, 0x1840, 0x3);  // "\t\tssss dddd  name"
constexpr std::uint64_t device_shape = shape_bits(0x1e, 0x60, 0x1);        // "\tdddd  name"
constexpr std::uint64_t vendor_shape = shape_bits(0xf, 0x30, 0);           // "vvvv  name"

// One line, without its line feed; `p` has 16 bytes to read, whatever its
// length. The shapes that make most of the file are told here at once, and
// where nobody needs them only their order is checked: a subsystem of a
// device that was seen, a device of a vendor that was seen. Those two are
// told apart without a branch, since they follow each other in no order the
// processor could learn. The rest, and what these checks refuse, are taken
// as any line is.
template <LineEnds ends>
__attribute__((always_inline)) inline bool take_line(Scan& s, std::uint64_t& line, const char* p, std::size_t length) {
    ++line;
    std::uint64_t shape = shape_of<ends>(p);
    // Two bytes of name keep one without a trailing blank, tab or CR; a
    // shorter name is taken as any line is.
    bool subsystem = ((shape & subsystem_shape) == subsystem_shape) & (length > 14);
    bool device = ((shape & device_shape) == device_shape) & (length > 8);
    // After a quick device line, its subsystems are quick too.
    if ((static_cast<unsigned>(subsystem) | static_cast<unsigned>(device) << 1) & s.quick) {
        s.quick |= Scan::quick_subsystem;
        return true;
    }
    s.line = line;
    if (s.block != Scan::Block::none && length > 0 && p[0] == '\t') return take_nested(s, {p, length});
    // An empty line looks at its own place, one of the 16 bytes it may read.
    std::size_t n = length - ((length > 0) & trailing(p[length - (length > 0)]));
    if (subsystem) {
        return take_subsystem(s, static_cast<std::uint16_t>(hex4_at(p + 2)), static_cast<std::uint16_t>(hex4_at(p + 7)),
                              {p + 13, n - 13});
    }
    if (device) return take_device(s, static_cast<std::uint16_t>(hex4_at(p + 1)), {p + 7, n - 7});
    if (n > 0 && p[0] == '#') return true;
    if ((shape & vendor_shape) == vendor_shape && n > 6) {
        return take_vendor(s, static_cast<std::uint16_t>(hex4_at(p)), {p + 6, n - 6});
    }
    return take_classified(s, classify_pci_ids_line({p, length}));
}

// Calls `take` with every line feed from `from` to `stop`, in order, until it
// returns false; `stop` has 64 readable bytes after it.
template <LineEnds ends, typename Take>
inline bool for_each_line_feed(const char* from, const char* stop, Take take) {
#ifdef __SSE2__
    if constexpr (ends == LineEnds::vector) {
        const __m128i line_feed = _mm_set1_epi8('\n');
        for (const char* at = from; at < stop; at += 64) {
            auto mask = [&](int k) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
                return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, line_feed)))};
            };
            std::uint64_t feeds = mask(0) | mask(16) << 16 | mask(32) << 32 | mask(48) << 48;
            if (stop - at < 64) feeds &= (std::uint64_t{1} << (stop - at)) - 1;
            for (; feeds != 0; feeds &= feeds - 1) {
                if (!take(at + __builtin_ctzll(feeds))) return false;
            }
        }
        return true;
    }
#endif
    // The C library's memchr is vectorised on every target.
    for (const char* q = from; (q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(stop - q))));
         ++q) {
        if (!take(q)) return false;
    }
    return true;
}

// Every line of the file at `fd`, read in pieces: at most pci_ids_max_line
// bytes each and pci_ids_max_bytes in all, with no NUL byte.
template <LineEnds ends>
bool scan_lines(Scan& s, int fd, std::size_t piece) {
    // Room for a partial line, then a piece, read at a 64-byte boundary (the
    // kernel copies fastest so), then room for the blanks that close the last
    // 64 bytes' marks. It is the program's one large buffer, and static: the
    // heap would grow for it and shrink again after it, two system calls more
    // a run. Its pages are mapped in one call, since each first touch would
    // be a fault of its own, under a hypervisor the dearest part of a read; a
    // kernel that cannot leaves them to be faulted in.
    constexpr std::size_t reserve = (pci_ids_max_line + 63) / 64 * 64;
    alignas(4096) static char buffer[reserve + pci_ids_piece + 128];
    ::madvise(buffer, sizeof buffer, MADV_POPULATE_WRITE);
    piece = std::min(piece, pci_ids_piece);
    char* b = buffer + reserve;
    std::size_t held = 0;  // the bytes of a partial line, just before b
    std::uint64_t total = 0;
    std::uint64_t line = 0;  // kept here, and given to the scan only where a line needs more than its shape
    for (;;) {
        ssize_t n = again_if_interrupted([&] { return ::read(fd, b, piece); });
        if (n < 0) return fault(s, 0, error_text(errno));
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > pci_ids_max_bytes) return fault(s, 0, std::u16string(trace_text::database_too_large));
        const char* start = b - held;
        char* end = b + n;
        // The lines before the piece's first NUL byte are taken; it refuses
        // the file at its own line.
        const char* nul = static_cast<const char*>(std::memchr(b, '\0', static_cast<std::size_t>(n)));
        const char* stop = nul != nullptr ? nul : end;
        // Blanks after the piece: its last 64 bytes hold no line feed after it,
        // and the last line has 16 bytes to read.
        std::memset(end, ' ', 64);
        bool whole = for_each_line_feed<ends>(b, stop, [&](const char* line_end) {
            auto length = static_cast<std::size_t>(line_end - start);
            if (length > pci_ids_max_line) return fault(s, line + 1, std::u16string(trace_text::line_too_long));
            if (!take_line<ends>(s, line, start, length)) return false;
            start = line_end + 1;
            return true;
        });
        if (!whole) return false;
        if (nul != nullptr) return fault(s, line + 1, std::u16string(trace_text::nul_byte));
        held = static_cast<std::size_t>(end - start);
        if (held > pci_ids_max_line) return fault(s, line + 1, std::u16string(trace_text::line_too_long));
        std::memmove(b - held, start, held);
    }
    return held == 0 || take_line<ends>(s, line, b - held, held);
}

// A needed name as it is shown; one that is not UTF-8 cannot be, and the
// first line that holds one is kept.
void decode(const Name& name, std::u16string& text, std::uint64_t& bad_line) {
    if (name.listed && !utf16_from_utf8(name.text, text) && (bad_line == 0 || name.line < bad_line)) {
        bad_line = name.line;
    }
}

bool scan(Scan& s, int fd, const std::vector<PciIds>& queries, std::vector<PciNames>& names, std::size_t piece,
          LineEnds ends) {
    for (const PciIds& q : queries) {
        s.keys.push_back(ids_key(q.vendor, q.device, q.subvendor, q.subdevice));
    }
    std::sort(s.keys.begin(), s.keys.end());
    s.keys.erase(std::unique(s.keys.begin(), s.keys.end()), s.keys.end());
    s.vendor_names.resize(s.keys.size());
    s.device_names.resize(s.keys.size());
    s.subsystem_names.resize(s.keys.size());
    if (!(ends == LineEnds::vector ? scan_lines<LineEnds::vector>(s, fd, piece)
                                   : scan_lines<LineEnds::plain>(s, fd, piece))) {
        return false;
    }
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
    PciLine line;
    // A reserved block's first line is a capital letter and a blank, then anything.
    bool block = s.size() > 1 && s[0] >= 'A' && s[0] <= 'Z' && s[0] != 'C' && s[1] == ' ';
    if (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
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
    } else if (block && s[0] == 'S') {
        // "S vvvv", or "S vvvv  name".
        int vendor = s.size() >= 6 ? hex4_at(s.data() + 2) : -1;
        if (vendor >= 0 && (s.size() == 6 || entry_at(s, 2, 4, line.id))) {
            line.id = static_cast<std::uint16_t>(vendor);
            line.kind = PciLineKind::generic_subsystems;
        }
    } else if (block) {
        line.kind = PciLineKind::reserved_block;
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
