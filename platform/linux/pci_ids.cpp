#include "pci_ids.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "hex.h"

namespace {

bool parse_hex4(std::string_view line, std::size_t at, std::uint16_t& value) {
    if (line.size() < at + 4) return false;
    int a = hex_digit(line[at]), b = hex_digit(line[at + 1]);
    int c = hex_digit(line[at + 2]), d = hex_digit(line[at + 3]);
    if ((a | b | c | d) < 0) return false;
    value = static_cast<std::uint16_t>(a << 12 | b << 8 | c << 4 | d);
    return true;
}

// Two blanks and a name of at least one character from `at` on.
bool name_at(std::string_view line, std::size_t at, std::string_view& name) {
    if (line.size() <= at + 2 || line[at] != ' ' || line[at + 1] != ' ') return false;
    name = line.substr(at + 2);
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The shapes of indented lines up to their names, "\tdddd  " and
// "\t\tssss dddd  ", for the general parse and the fast one alike. Each reads
// that many characters from p.
constexpr std::size_t device_name_at = 7;
constexpr std::size_t subsystem_name_at = 13;

bool hex4_at(const char* p) {
    return (hex_digit(p[0]) | hex_digit(p[1]) | hex_digit(p[2]) | hex_digit(p[3])) >= 0;
}

bool device_shape(const char* p) {
    return p[0] == '\t' && hex4_at(p + 1) && p[5] == ' ' && p[6] == ' ';
}

bool subsystem_shape(const char* p) {
    return p[0] == '\t' && p[1] == '\t' && hex4_at(p + 2) && p[6] == ' ' && hex4_at(p + 7) &&
           p[11] == ' ' && p[12] == ' ';
}

auto ids_of(const PciIdQuery& q) {
    return std::make_tuple(q.vendor, q.device, q.subvendor, q.subdevice);
}

void end_vendor_block(PciIdsScan& scan) {
    if (scan.block == PciIdsScan::Block::vendor && scan.current != nullptr) {
        for (std::size_t i = scan.current->first; i < scan.current->last; ++i) {
            scan.names[scan.order[i]].known = true;
        }
        scan.current->completed = true;
        --scan.vendors_pending;
    }
    scan.current = nullptr;
    scan.device_seen = false;
    scan.device_first = scan.device_last = 0;
}

// A name becomes a description: a NUL in it would end the description early.
bool name_text(std::string_view name, std::u16string& text) {
    if (name.find('\0') != std::string_view::npos) return false;
    text = utf16_from_utf8(name);
    return true;
}

bool start_vendor_block(PciIdsScan& scan, std::uint16_t id, std::string_view name) {
    scan.block = PciIdsScan::Block::vendor;
    auto it = std::lower_bound(scan.vendors.begin(), scan.vendors.end(), id,
                               [](const PciIdsScan::Vendor& v, std::uint16_t x) { return v.id < x; });
    if (it == scan.vendors.end() || it->id != id || it->completed) return true;
    scan.current = &*it;
    std::u16string text;
    if (!name_text(name, text)) return false;
    for (std::size_t i = it->first; i < it->last; ++i) {
        PciIdNames& n = scan.names[scan.order[i]];
        n.vendor_listed = true;
        n.vendor = text;
    }
    return true;
}

bool device_line(PciIdsScan& scan, std::uint16_t id, std::string_view name) {
    scan.device_seen = true;
    scan.device_first = scan.device_last = 0;
    if (scan.current == nullptr) return true;
    const auto& queries = *scan.queries;
    auto first = scan.order.begin() + static_cast<std::ptrdiff_t>(scan.current->first);
    auto last = scan.order.begin() + static_cast<std::ptrdiff_t>(scan.current->last);
    auto lower = std::lower_bound(first, last, id, [&](std::size_t q, std::uint16_t x) {
        return queries[q].device < x;
    });
    auto upper = std::upper_bound(lower, last, id, [&](std::uint16_t x, std::size_t q) {
        return x < queries[q].device;
    });
    scan.device_first = static_cast<std::size_t>(lower - scan.order.begin());
    scan.device_last = static_cast<std::size_t>(upper - scan.order.begin());
    if (lower == upper) return true;
    std::u16string text;
    if (!name_text(name, text)) return false;
    for (auto it = lower; it != upper; ++it) {
        PciIdNames& n = scan.names[*it];
        if (!n.device_listed) {
            n.device_listed = true;
            n.device = text;
        }
    }
    return true;
}

bool subsystem_line(PciIdsScan& scan, std::uint16_t subvendor, std::uint16_t subdevice,
                    std::string_view name) {
    for (std::size_t i = scan.device_first; i < scan.device_last; ++i) {
        const PciIdQuery& q = (*scan.queries)[scan.order[i]];
        PciIdNames& n = scan.names[scan.order[i]];
        if (q.has_subsystem && q.subvendor == subvendor && q.subdevice == subdevice &&
            !n.subsystem_listed) {
            if (!name_text(name, n.subsystem)) return false;
            n.subsystem_listed = true;
        }
    }
    return true;
}

bool blank_or_comment(std::string_view line) {
    std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

// False when the line breaks the format. Every line is checked, so the common
// ones (devices and subsystems of other vendors) come first.
bool scan_line(PciIdsScan& scan, std::string_view line) {
    if (!line.empty() && (line.back() == '\r' || is_blank(line.back()))) line.remove_suffix(1);
    if (line.empty()) return true;

    std::uint16_t id = 0, sub = 0;
    std::string_view name;
    if (line[0] != '\t') {
        if (line[0] == ' ' || line[0] == '#') return blank_or_comment(line);
        end_vendor_block(scan);
        if (parse_hex4(line, 0, id) && name_at(line, 4, name)) {
            return start_vendor_block(scan, id, name);
        }
        if (line.size() >= 2 && line[0] >= 'A' && line[0] <= 'Z' && line[1] == ' ') {
            scan.block = PciIdsScan::Block::other;
            return true;
        }
        return false;
    }
    if (scan.block == PciIdsScan::Block::other) return true;  // classes and the like: no vendors
    bool in_vendor = scan.block == PciIdsScan::Block::vendor;
    if (line.size() > subsystem_name_at && subsystem_shape(line.data())) {
        parse_hex4(line, 2, sub);
        parse_hex4(line, 7, id);
        return in_vendor && scan.device_seen &&
               subsystem_line(scan, sub, id, line.substr(subsystem_name_at));
    }
    if (line.size() > device_name_at && device_shape(line.data())) {
        parse_hex4(line, 1, id);
        return in_vendor && device_line(scan, id, line.substr(device_name_at));
    }
    return blank_or_comment(line);
}

bool scan_wants_more(const PciIdsScan& scan) { return !scan.broken && scan.vendors_pending > 0; }

// Most of the file is the blocks of vendors that nobody asked for: their device
// and subsystem lines are checked here in place, without the general parse.
// Returns where the first line it does not take starts.
const char* skip_foreign_lines(PciIdsScan& scan, const char* p, const char* end) {
    while (end - p > static_cast<std::ptrdiff_t>(subsystem_name_at + 2) && p[0] == '\t') {
        // At least two characters of name, so that the one trailing character a
        // line may shed still leaves a name.
        bool device = false;
        std::size_t shortest = 1;  // a class block's lines
        if (scan.block == PciIdsScan::Block::vendor) {
            device = p[1] != '\t';
            if (device ? !device_shape(p) : !scan.device_seen || !subsystem_shape(p)) break;
            shortest = (device ? device_name_at : subsystem_name_at) + 2;
        }
        const char* nl = static_cast<const char*>(std::memchr(p + 1, '\n', end - p - 1));
        if (nl == nullptr || nl - p < static_cast<std::ptrdiff_t>(shortest)) break;
        scan.device_seen = scan.device_seen || device;
        p = nl + 1;
    }
    return p;
}

}  // namespace

void begin_pci_ids_scan(PciIdsScan& scan, const std::vector<PciIdQuery>& queries) {
    scan = PciIdsScan{};
    scan.queries = &queries;
    scan.names.assign(queries.size(), PciIdNames{});
    scan.order.resize(queries.size());
    for (std::size_t i = 0; i < queries.size(); ++i) scan.order[i] = i;
    std::sort(scan.order.begin(), scan.order.end(),
              [&](std::size_t a, std::size_t b) { return ids_of(queries[a]) < ids_of(queries[b]); });
    for (std::size_t i = 0; i < scan.order.size(); ++i) {
        std::uint16_t vendor = queries[scan.order[i]].vendor;
        if (scan.vendors.empty() || scan.vendors.back().id != vendor) {
            scan.vendors.push_back({vendor, i, i, false});
        }
        scan.vendors.back().last = i + 1;
    }
    scan.vendors_pending = scan.vendors.size();
}

bool feed_pci_ids(PciIdsScan& scan, std::string_view text) {
    while (scan_wants_more(scan)) {
        if (scan.carry.empty() && scan.current == nullptr && scan.block != PciIdsScan::Block::none) {
            const char* rest = skip_foreign_lines(scan, text.data(), text.data() + text.size());
            text.remove_prefix(static_cast<std::size_t>(rest - text.data()));
        }
        std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            scan.carry.append(text);
            return true;
        }
        bool ok;
        if (scan.carry.empty()) {
            ok = scan_line(scan, text.substr(0, end));
        } else {
            scan.carry.append(text.substr(0, end));
            ok = scan_line(scan, scan.carry);
            scan.carry.clear();
        }
        scan.broken = !ok;
        text.remove_prefix(end + 1);
    }
    return false;
}

void finish_pci_ids_scan(PciIdsScan& scan) {
    if (scan_wants_more(scan) && !scan.carry.empty()) {
        scan.broken = !scan_line(scan, scan.carry);
        scan.carry.clear();
    }
    if (scan.broken) return;
    end_vendor_block(scan);
    for (PciIdNames& n : scan.names) n.known = true;  // the rest are not listed
}

std::vector<PciIdNames> lookup_pci_ids(const std::vector<PciIdQuery>& queries,
                                       std::string_view text) {
    PciIdsScan scan;
    begin_pci_ids_scan(scan, queries);
    feed_pci_ids(scan, text);
    finish_pci_ids_scan(scan);
    return std::move(scan.names);
}

std::u16string describe_pci_device(const PciIdQuery& query, const PciIdNames& names) {
    auto hex4 = [](std::uint16_t v) {
        static const char16_t digits[] = u"0123456789abcdef";
        std::u16string s(4, u'0');
        for (int i = 3; i >= 0; --i, v = static_cast<std::uint16_t>(v >> 4)) s[static_cast<std::size_t>(i)] = digits[v & 0xf];
        return s;
    };
    if (!names.vendor_listed) return u"Device " + hex4(query.vendor) + u":" + hex4(query.device);
    if (!names.device_listed) return names.vendor + u" Device " + hex4(query.device);
    std::u16string text = names.vendor + u" " + names.device;
    if (names.subsystem_listed) text += u" (" + names.subsystem + u")";
    return text;
}

std::u16string utf16_from_utf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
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
            valid = false;
        }
        if (!valid) {
            out += u'\xfffd';
            ++i;
        } else if (c >= 0x10000) {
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
