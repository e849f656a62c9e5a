// Tells what a line of the PCI ID database is, by its shape in full.
#include "pci_ids_grammar.h"

namespace {

// `s` is of `shape` with a name, or with none where `name_may_go`; its IDs are read.
bool read_shape(std::string_view s, const LineShape& shape, PciLine& line, bool name_may_go = false) {
    bool nameless = name_may_go && s.size() == shape.id + shape.digits;
    if (!nameless && (s.size() <= shape.name || s[shape.name - 2] != ' ' || s[shape.name - 1] != ' ')) return false;
    for (std::size_t t = 0; t < shape.tabs; ++t) {
        if (s[t] != '\t') return false;
    }
    int id = hex_at(s.data() + shape.id, shape.digits);
    int second = shape.second != 0 ? hex_at(s.data() + shape.second, shape.digits) : 0;
    if (id < 0 || second < 0 || (shape.second != 0 && s[shape.id + shape.digits] != ' ')) return false;
    line.id = static_cast<std::uint16_t>(id);
    line.subdevice = static_cast<std::uint16_t>(second);
    if (!nameless) line.name = s.substr(shape.name);
    return true;
}

}  // namespace

PciLine classify_pci_ids_line(std::string_view s) {
    PciLine line;
    // A reserved block's first line is a capital letter and a blank, then anything.
    bool block = s.size() > 1 && s[0] >= 'A' && s[0] <= 'Z' && s[0] != 'C' && s[1] == ' ';
    if (!s.empty() && trailing(s.back())) s.remove_suffix(1);
    bool lettered = s.size() > 1 && s[1] == ' ';
    // The shapes first: none of them can be read as a blank line or a comment.
    if (read_shape(s, subsystem_line, line)) {
        line.kind = PciLineKind::subsystem;
    } else if (read_shape(s, interface_line, line)) {
        line.kind = PciLineKind::interface;
    } else if (read_shape(s, device_line, line)) {
        line.kind = PciLineKind::device;
    } else if (read_shape(s, subclass_line, line)) {
        line.kind = PciLineKind::subclass;
    } else if (read_shape(s, vendor_line, line)) {
        line.kind = PciLineKind::vendor;
    } else if (lettered && s[0] == 'C' && read_shape(s, class_line, line)) {
        line.kind = PciLineKind::device_class;
    } else if (block && s[0] == 'S') {
        if (read_shape(s, generic_subsystems_line, line, true)) line.kind = PciLineKind::generic_subsystems;
    } else if (block) {
        line.kind = PciLineKind::reserved_block;
    }
    // Only the vendor, device and subsystem lines' names are kept.
    if (line.kind != PciLineKind::vendor && line.kind != PciLineKind::device && line.kind != PciLineKind::subsystem) {
        line.name = {};
    }
    if (line.kind == PciLineKind::bad) {
        line = {};
        std::size_t first = s.find_first_not_of(" \t");
        if (first == std::string_view::npos || s[first] == '#') line.kind = PciLineKind::blank;
    }
    return line;
}
