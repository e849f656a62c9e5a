// Device names from the PCI ID database (pci.ids), looked up in one pass over
// the file for every device of a set at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PciIdQuery {
    std::uint16_t vendor;
    std::uint16_t device;
    bool has_subsystem;
    std::uint16_t subvendor;
    std::uint16_t subdevice;
};

struct PciIdNames {
    bool known = false;  // the lookup for it completed: its vendor's block was read to its end
    bool vendor_listed = false;
    bool device_listed = false;
    bool subsystem_listed = false;
    std::u16string vendor;
    std::u16string device;
    std::u16string subsystem;
};

// Feeds the database text in pieces of any size and collects the names of
// every query. It never holds more of the file than the current line.
struct PciIdsScan {
    struct Vendor {
        std::uint16_t id;
        std::size_t first, last;  // its queries in `order`
        bool completed;
    };
    std::vector<std::size_t> order;  // query indices sorted by their ids
    std::vector<Vendor> vendors;
    std::size_t vendors_pending = 0;
    enum class Block { none, vendor, other } block = Block::none;
    Vendor* current = nullptr;  // the needed vendor whose block this is
    bool device_seen = false;  // a device line opened a block for subsystem lines
    std::size_t device_first = 0, device_last = 0;  // its queries in `order`
    bool broken = false;
    std::string carry;
    const std::vector<PciIdQuery>* queries = nullptr;
    std::vector<PciIdNames> names;
};

void begin_pci_ids_scan(PciIdsScan& scan, const std::vector<PciIdQuery>& queries);
// False once the scan needs no more text: done, or the format broke.
bool feed_pci_ids(PciIdsScan& scan, std::string_view text);
// At the end of the text. Queries whose vendor is not listed become known.
void finish_pci_ids_scan(PciIdsScan& scan);

// Looks the queries up in the text of a whole database, in one pass.
std::vector<PciIdNames> lookup_pci_ids(const std::vector<PciIdQuery>& queries,
                                       std::string_view text);

// The description in the forms lspci shows: "Vendor Device (Subsystem)",
// "Vendor Device", "Vendor Device dddd", "Device vvvv:dddd".
std::u16string describe_pci_device(const PciIdQuery& query, const PciIdNames& names);

// UTF-8 to UTF-16; each byte that does not begin a valid sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);
