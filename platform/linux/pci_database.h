// Device names from the PCI ID database (pci.ids), looked up in one pass over
// the whole file for every adapter at once. The file is trusted only whole:
// every line is checked, and any break refuses every lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter_enum.h"

struct PciNames {
    bool vendor_listed = false;
    bool device_listed = false;
    bool subsystem_listed = false;
    std::u16string vendor;
    std::u16string device;
    std::u16string subsystem;
};

// The longest line, and the most text, that a database may have; it is read
// in pieces of pci_ids_piece bytes.
constexpr std::size_t pci_ids_max_line = 1024;
constexpr std::uint64_t pci_ids_max_bytes = std::uint64_t{64} << 20;
constexpr std::size_t pci_ids_piece = 32768;

// What one line is, by its shape alone. Vendors "vvvv  name", devices
// "\tdddd  name", subsystems "\t\tssss dddd  name"; in the list of device
// classes "C cc  name", "\tss  name" and "\t\tpp  name"; a name has at least
// one character. The format keeps the other blocks for later use: a line of a
// capital letter and a blank opens one, "S vvvv" (and a name) one of generic
// subsystems, whose lines have the device's shape. Blank lines and comments
// are `blank`; anything else is `bad`.
enum class PciLineKind {
    blank,
    vendor,
    device,
    subsystem,
    device_class,
    subclass,
    interface,
    reserved_block,
    generic_subsystems,
    bad
};

struct PciLine {
    PciLineKind kind = PciLineKind::bad;
    std::uint16_t id = 0;         // vendor, device, subvendor, class, subclass or interface
    std::uint16_t subdevice = 0;  // of a subsystem line
    std::string_view name;        // of a vendor, device or subsystem line
};

// `line` without its line feed; one trailing CR, blank or tab is not part of it.
PciLine classify_pci_ids_line(std::string_view line);

// How the scan finds line feeds and NUL bytes: 64 bytes at a time with SSE2
// where the target has it, or byte by byte, as on any target.
enum class LineEnds { vector, plain };
#ifdef __SSE2__
constexpr LineEnds line_ends = LineEnds::vector;
#else
constexpr LineEnds line_ends = LineEnds::plain;
#endif

// The names of every query, from the database at `fd` read to its end; false,
// with `why` naming `path`, the line and the rule broken, when it cannot be
// read or is not a whole, well-formed database.
bool read_pci_ids(int fd, std::string_view path, const std::vector<PciIds>& queries, std::vector<PciNames>& names,
                  std::u16string& why, std::size_t piece = pci_ids_piece, LineEnds ends = line_ends);

// The same from the first of `paths` that exists, which must be a regular file.
bool lookup_pci_ids(const std::vector<std::string>& paths, const std::vector<PciIds>& queries,
                    std::vector<PciNames>& names, std::u16string& why);
