/*
 * Finds the names for a batch of PCI ID queries in pci.ids text that may arrive in pieces of any
 * size, and turns IDs and names into readable descriptions. A scan is begun once, fed in file
 * order and then finished. Beginning it sorts and groups the queries by vendor; feeding cuts the
 * text into lines, checks the shape of each and lets vendor, device and subsystem lines fill the
 * names of the queries they match. All progress lives in the scan object, where the first broken
 * line latches a failure that refuses the rest.
 */
#include "pci_ids.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "hex.h"

namespace {

// A character that is no hex digit gives -1, and OR with -1 stays negative, so one comparison
// tests every digit.
bool hex2_at(const char* p) { return (hex_digit(p[0]) | hex_digit(p[1])) >= 0; }

bool hex4_at(const char* p) {
    return (hex_digit(p[0]) | hex_digit(p[1]) | hex_digit(p[2]) | hex_digit(p[3])) >= 0;
}

// Needs digits that hex4_at has accepted, since a -1 would spoil the other bits. "1a2b" gives
// 0x1a2b.
std::uint16_t hex4_value(const char* p) {
    return static_cast<std::uint16_t>(hex_digit(p[0]) << 12 | hex_digit(p[1]) << 8 |
                                      hex_digit(p[2]) << 4 | hex_digit(p[3]));
}

// The line shapes up to their names; each is followed by a name of at least one
// character. Vendors "vvvv  ", devices "\tdddd  ", subsystems "\t\tssss dddd  ";
// in the list of device classes "C cc  ", "\tss  " and "\t\tpp  ".
constexpr std::size_t vendor_name_at = 6;
constexpr std::size_t device_name_at = 7;
// Two tabs, four digits, a blank, four digits and two blanks: 2 + 4 + 1 + 4 + 2 = 13.
constexpr std::size_t subsystem_name_at = 13;
constexpr std::size_t class_name_at = 6;
constexpr std::size_t subclass_name_at = 5;
constexpr std::size_t interface_name_at = 6;

bool two_blanks(const char* p) { return p[0] == ' ' && p[1] == ' '; }

// The end is tested before the character, so a line of blanks alone does not read p[n].
bool blank_or_comment(const char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
    return i == n || p[i] == '#';
}

// The sort order that the lookups rest on: vendor first, then device, so that the queries of one
// vendor, and within it of one device, stand next to each other.
auto ids_of(const PciIdQuery& q) {
    return std::make_tuple(q.vendor, q.device, q.subvendor, q.subdevice);
}

// Needs n > at, which scan_line checks for each shape; otherwise n - at would wrap around.
std::u16string name_of(const char* p, std::size_t n, std::size_t at) {
    return utf16_from_utf8(std::string_view(p + at, n - at));
}

bool vendor_line(PciIdsScan& scan, const char* p, std::size_t n) {
    std::uint16_t id = hex4_value(p);
    // Vendors stand in ascending order and the list of classes closes the file.
    // Out of order is a vendor listed twice, a block put on top, or a device
    // line that lost its tab: none of them can be trusted.
    if (scan.block == PciIdsScan::Block::device_class || id <= scan.last_vendor) return false;
    scan.last_vendor = id;
    scan.block = PciIdsScan::Block::vendor;
    scan.device_seen = scan.device_needed = false;
    auto it = std::lower_bound(scan.vendors.begin(), scan.vendors.end(), id,
                               [](const PciIdsScan::Vendor& v, std::uint16_t x) { return v.id < x; });
    // Null for a vendor that no query asks for: its device and subsystem lines then need only the
    // right shape and order.
    scan.current = it != scan.vendors.end() && it->id == id ? &*it : nullptr;
    if (scan.current == nullptr) return true;
    scan.devices_listed.reset();
    std::u16string text = name_of(p, n, vendor_name_at);
    // The vendor's range indexes `order`, which in turn gives the query's own position in `names`.
    for (std::size_t i = scan.current->first; i < scan.current->last; ++i) {
        PciIdNames& names = scan.names[scan.order[i]];
        names.vendor_listed = true;
        names.vendor = text;
    }
    return true;
}

bool device_line(PciIdsScan& scan, const char* p, std::size_t n) {
    // Set before the vendor is looked at, so that subsystem lines are accepted under an unneeded
    // vendor's devices too.
    scan.device_seen = true;
    if (scan.current == nullptr) return true;
    std::uint16_t id = hex4_value(p + 1);
    if (scan.devices_listed[id]) return false;
    scan.devices_listed[id] = true;
    const auto& queries = *scan.queries;
    auto first = scan.order.begin() + static_cast<std::ptrdiff_t>(scan.current->first);
    auto last = scan.order.begin() + static_cast<std::ptrdiff_t>(scan.current->last);
    // Within one vendor's range the order is by device, which both searches need. With devices
    // 1533, 1533 and 15b8 at positions 4 to 6, the line for 1533 gives the range from 4 up to, but
    // not including, 6.
    auto lower = std::lower_bound(first, last, id, [&](std::size_t q, std::uint16_t x) {
        return queries[q].device < x;
    });
    auto upper = std::upper_bound(lower, last, id, [&](std::uint16_t x, std::size_t q) {
        return x < queries[q].device;
    });
    scan.device_first = static_cast<std::size_t>(lower - scan.order.begin());
    scan.device_last = static_cast<std::size_t>(upper - scan.order.begin());
    // Also ends the previous device's claim: without a match, the subsystem lines that follow fill
    // nothing.
    scan.device_needed = lower != upper;
    if (!scan.device_needed) return true;
    scan.subsystems_listed.clear();
    std::u16string text = name_of(p, n, device_name_at);
    for (auto it = lower; it != upper; ++it) {
        scan.names[*it].device_listed = true;
        scan.names[*it].device = text;
    }
    return true;
}

bool subsystem_line(PciIdsScan& scan, const char* p, std::size_t n) {
    if (!scan.device_seen) return false;
    if (!scan.device_needed) return true;
    std::uint16_t subvendor = hex4_value(p + 2), subdevice = hex4_value(p + 7);
    // Both IDs as one number to compare: 1028 and 06a5 give 0x102806a5. A pair repeated under a
    // needed device refuses the text.
    std::uint32_t key = std::uint32_t{subvendor} << 16 | subdevice;
    auto& listed = scan.subsystems_listed;
    if (std::find(listed.begin(), listed.end(), key) != listed.end()) return false;
    listed.push_back(key);
    // The loop runs to the end of the range, because several queries may ask for the same device
    // and subsystem.
    for (std::size_t i = scan.device_first; i < scan.device_last; ++i) {
        const PciIdQuery& q = (*scan.queries)[scan.order[i]];
        if (q.has_subsystem && q.subvendor == subvendor && q.subdevice == subdevice) {
            scan.names[scan.order[i]].subsystem_listed = true;
            scan.names[scan.order[i]].subsystem = name_of(p, n, subsystem_name_at);
        }
    }
    return true;
}

void class_line(PciIdsScan& scan) {
    scan.block = PciIdsScan::Block::device_class;
    scan.current = nullptr;
    // Each class starts without a subclass, so an interface line cannot lean on one from the class
    // before.
    scan.device_seen = scan.device_needed = scan.subclass_seen = false;
    scan.classes_seen = true;
}

// False when the line breaks the format. The common lines (devices and
// subsystems of vendors nobody asked for) are told first.
bool scan_line(PciIdsScan& scan, const char* p, std::size_t n) {
    // Drops one trailing character at most, before the lengths are tested: "8086  \r" shrinks to
    // six characters, has no name left and is refused.
    if (n > 0 && (p[n - 1] == '\r' || p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
    if (n == 0) return true;
    if (p[0] == '\t') {
        bool second_tab = n > 1 && p[1] == '\t';
        if (scan.block == PciIdsScan::Block::vendor) {
            // The length is tested first, which keeps the reads at fixed places inside the line.
            if (second_tab && n > subsystem_name_at && hex4_at(p + 2) && p[6] == ' ' &&
                hex4_at(p + 7) && two_blanks(p + 11)) {
                return subsystem_line(scan, p, n);
            }
            if (!second_tab && n > device_name_at && hex4_at(p + 1) && two_blanks(p + 5)) {
                return device_line(scan, p, n);
            }
        } else if (scan.block == PciIdsScan::Block::device_class) {
            if (second_tab && n > interface_name_at && hex2_at(p + 2) && two_blanks(p + 4)) {
                return scan.subclass_seen;
            }
            if (!second_tab && n > subclass_name_at && hex2_at(p + 1) && two_blanks(p + 3)) {
                scan.subclass_seen = true;
                return true;
            }
        }
        return blank_or_comment(p, n);
    }
    if (p[0] == '#') return true;
    // "C 02  " cannot pass for a vendor although C is a hex digit, since its second character is a
    // blank.
    if (n > vendor_name_at && hex4_at(p) && two_blanks(p + 4)) return vendor_line(scan, p, n);
    if (n > class_name_at && p[0] == 'C' && p[1] == ' ' && hex2_at(p + 2) && two_blanks(p + 4)) {
        class_line(scan);
        return true;
    }
    return blank_or_comment(p, n);
}

// Returns false so that a caller can break the scan and report it in one step. Dropping the carry
// leaves no partial line for the finish.
bool break_scan(PciIdsScan& scan) {
    scan.broken = true;
    scan.carry.clear();
    return false;
}

}  // namespace

void begin_pci_ids_scan(PciIdsScan& scan, const std::vector<PciIdQuery>& queries,
                        bool needs_classes) {
    scan = PciIdsScan{};
    // Only a pointer is kept: the queries must outlive the scan and stay unchanged until it is
    // finished.
    scan.queries = &queries;
    scan.needs_classes = needs_classes;
    scan.names.assign(queries.size(), PciIdNames{});
    scan.order.resize(queries.size());
    // Positions are sorted instead of the queries, so `names` keeps the caller's order.
    for (std::size_t i = 0; i < queries.size(); ++i) scan.order[i] = i;
    std::sort(scan.order.begin(), scan.order.end(),
              [&](std::size_t a, std::size_t b) { return ids_of(queries[a]) < ids_of(queries[b]); });
    // Builds one half-open range for each distinct vendor: sorted vendors 10ec, 8086, 8086 give
    // 10ec the range 0 to 1 and 8086 the range 1 to 3.
    for (std::size_t i = 0; i < scan.order.size(); ++i) {
        std::uint16_t vendor = queries[scan.order[i]].vendor;
        if (scan.vendors.empty() || scan.vendors.back().id != vendor) {
            scan.vendors.push_back({vendor, i, i});
        }
        scan.vendors.back().last = i + 1;
    }
}

bool feed_pci_ids(PciIdsScan& scan, std::string_view text) {
    if (scan.broken) return false;
    // Counted over all pieces, so the limit holds for the whole text however it is cut.
    scan.bytes += text.size();
    // The file is text: a NUL byte anywhere in it is damage.
    if (scan.bytes > pci_ids_max_bytes || std::memchr(text.data(), '\0', text.size()) != nullptr) {
        return break_scan(scan);
    }
    const char* p = text.data();
    const char* end = p + text.size();
    // Completes the line that the last piece left open: "8086  Na" followed by "me\n" is scanned
    // as one line. The length limit applies to the joined line.
    if (!scan.carry.empty()) {
        auto nl = static_cast<const char*>(std::memchr(p, '\n', text.size()));
        std::size_t take = static_cast<std::size_t>((nl != nullptr ? nl : end) - p);
        if (scan.carry.size() + take > pci_ids_max_line) return break_scan(scan);
        scan.carry.append(p, take);
        if (nl == nullptr) return true;
        if (!scan_line(scan, scan.carry.data(), scan.carry.size())) return break_scan(scan);
        scan.carry.clear();
        p = nl + 1;
    }
    while (p != end) {
        auto nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        std::size_t n = static_cast<std::size_t>((nl != nullptr ? nl : end) - p);
        if (n > pci_ids_max_line) return break_scan(scan);
        if (nl == nullptr) {
            // The carry is empty here, and the check above bounds what it takes. Lines that lie
            // whole within a piece are scanned in place, without a copy.
            scan.carry.assign(p, n);
            break;
        }
        if (!scan_line(scan, p, n)) return break_scan(scan);
        p = nl + 1;
    }
    return true;
}

bool finish_pci_ids_scan(PciIdsScan& scan) {
    // The last line may lack its line feed, and is then still waiting in the carry.
    if (!scan.broken && !scan.carry.empty() &&
        !scan_line(scan, scan.carry.data(), scan.carry.size())) {
        break_scan(scan);
    }
    scan.carry.clear();
    // The classes close the file, so text that ends before them was cut short, even if each of its
    // lines was well formed.
    if (scan.needs_classes && !scan.classes_seen) scan.broken = true;
    return !scan.broken;
}

bool lookup_pci_ids(const std::vector<PciIdQuery>& queries, std::string_view text,
                    std::vector<PciIdNames>& names) {
    PciIdsScan scan;
    begin_pci_ids_scan(scan, queries);
    // The result can be ignored, because a break stays in the scan and the finish returns it.
    feed_pci_ids(scan, text);
    bool whole = finish_pci_ids_scan(scan);
    // A failed scan hands out no names at all, not those found before the break; a whole one gives
    // one entry for each query, in their order.
    names = whole ? std::move(scan.names) : std::vector<PciIdNames>{};
    return whole;
}

// Names already listed win, and each level is filled on its own, so a vendor and its device may
// come from different sources.
void supplement_pci_id_names(PciIdNames& names, const PciIdNames& more) {
    if (!names.vendor_listed && more.vendor_listed) {
        names.vendor_listed = true;
        names.vendor = more.vendor;
    }
    if (!names.device_listed && more.device_listed) {
        names.device_listed = true;
        names.device = more.device;
    }
    if (!names.subsystem_listed && more.subsystem_listed) {
        names.subsystem_listed = true;
        names.subsystem = more.subsystem;
    }
}

std::u16string describe_pci_device(const PciIdQuery& query, const PciIdNames& names) {
    auto hex4 = [](std::uint16_t v) {
        static const char16_t digits[] = u"0123456789abcdef";
        std::u16string s(4, u'0');
        // Fills from the last digit back, so leading zeros stay: 0x00a5 gives "00a5".
        for (int i = 3; i >= 0; --i, v = static_cast<std::uint16_t>(v >> 4)) s[static_cast<std::size_t>(i)] = digits[v & 0xf];
        return s;
    };
    // What is missing falls back to IDs: "Device 8086:1533" without a vendor, the vendor's name
    // and "Device 1533" without a device. A subsystem is shown only after a device name.
    if (!names.vendor_listed) return u"Device " + hex4(query.vendor) + u":" + hex4(query.device);
    if (!names.device_listed) return names.vendor + u" Device " + hex4(query.device);
    std::u16string text = names.vendor + u" " + names.device;
    if (names.subsystem_listed) text += u" (" + names.subsystem + u")";
    return text;
}

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: no byte yields more than one unit, and four bytes yield two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // Length 0 marks a byte that cannot start a character: a stray continuation byte, c0, c1,
        // or f5 and above.
        std::size_t length = b < 0x80 ? 1 : b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3
                           : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1f : length == 3 ? b & 0x0f : b & 0x07;
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            unsigned char cont = static_cast<unsigned char>(text[i + k]);
            valid = (cont & 0xc0) == 0x80;
            c = c << 6 | (cont & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (valid && ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
                      (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)) {
            // Two-byte overlong forms need no test here, since c0 and c1 already got length 0.
            valid = false;
        }
        if (!valid) {
            out += u'\xfffd';
            // Moves on by one byte only, so that a good character after a broken one is kept: e2
            // 82 41 gives two replacement characters and then "A".
            ++i;
        } else if (c >= 0x10000) {
            // A surrogate pair carries the 20 bits left after subtracting 0x10000, ten in each
            // half: U+1F600 leaves 0xf600, which gives d83d and de00.
            out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
            i += length;
        } else {
            out += static_cast<char16_t>(c);
            i += length;
        }
    }
    return out;
}
