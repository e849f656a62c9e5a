// Tells what a line of the PCI ID database is, by its shape in full, as lspci
// tells it.
#include "pci_ids_grammar.h"

namespace {

// `s` is of `shape`: its tabs, its IDs each followed by a blank or tab, and a
// name after any more of them; its IDs and name are read.
bool read_shape(std::string_view s, const LineShape& shape, PciLine& line) {
    std::size_t after = (shape.second != 0 ? shape.second : shape.id) + shape.digits;
    if (s.size() <= after || !blank_or_tab(s[after])) return false;
    for (std::size_t t = 0; t < shape.tabs; ++t) {
        if (s[t] != '\t') return false;
    }
    int id = hex_at(s.data() + shape.id, shape.digits);
    int second = shape.second != 0 ? hex_at(s.data() + shape.second, shape.digits) : 0;
    if (id < 0 || second < 0 || (shape.second != 0 && !blank_or_tab(s[shape.id + shape.digits]))) return false;
    std::size_t name = s.find_first_not_of(" \t", after + 1);
    if (name == std::string_view::npos) return false;
    line.id = static_cast<std::uint16_t>(id);
    line.subdevice = static_cast<std::uint16_t>(second);
    line.name = s.substr(name);
    return true;
}

// One line at the top: a class, generic subsystems, a block kept for later
// use, or a vendor, asked in that order.
void classify_top(std::string_view s, PciLine& line) {
    if (s.size() > 1 && s[1] == ' ' && s[0] >= 'A' && s[0] <= 'Z') {
        if (s[0] == 'C') {
            if (read_shape(s, class_line, line)) line.kind = PciLineKind::device_class;
        } else if (s[0] == 'S') {
            // "S vvvv" and nothing more.
            int id = s.size() == 6 ? hex_at(s.data() + 2, 4) : -1;
            if (id >= 0) {
                line.kind = PciLineKind::generic_subsystems;
                line.id = static_cast<std::uint16_t>(id);
            }
        } else {
            line.kind = PciLineKind::reserved_block;
        }
    } else if (read_shape(s, vendor_line, line)) {
        line.kind = PciLineKind::vendor;
    }
}

}  // namespace

PciLine classify_pci_ids_line(std::string_view s) {
    PciLine line;
    if (!s.empty() && blank_or_tab(s.back())) s.remove_suffix(1);
    std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos || s[first] == '#') {
        line.kind = PciLineKind::blank;
        return line;
    }
    std::size_t tabs = s.find_first_not_of('\t');
    if (tabs == 0) {
        classify_top(s, line);
    } else if (tabs == 1) {
        if (read_shape(s, device_line, line)) {
            line.kind = PciLineKind::device;
        } else if (read_shape(s, subclass_line, line)) {
            line.kind = PciLineKind::subclass;
        }
    } else if (tabs == 2) {
        if (read_shape(s, subsystem_line, line)) {
            line.kind = PciLineKind::subsystem;
        } else if (read_shape(s, interface_line, line)) {
            line.kind = PciLineKind::interface;
        }
    }
    // Only the vendor, device and subsystem lines' names are kept.
    if (line.kind != PciLineKind::vendor && line.kind != PciLineKind::device && line.kind != PciLineKind::subsystem) {
        line.name = {};
    }
    if (line.kind == PciLineKind::bad) line = {};
    return line;
}
