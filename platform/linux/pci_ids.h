// Device names from the PCI ID database (pci.ids), looked up in one pass over
// the whole file for every device of a set at once. The file is trusted only
// whole: every line is checked, and any break refuses every lookup.
#pragma once

#include <bitset>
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
    bool vendor_listed = false;
    bool device_listed = false;
    bool subsystem_listed = false;
    std::u16string vendor;
    std::u16string device;
    std::u16string subsystem;
};

// The longest line, and the most text, that a database may have.
constexpr std::size_t pci_ids_max_line = 1024;
constexpr std::uint64_t pci_ids_max_bytes = std::uint64_t{64} << 20;

// Takes the text in pieces of any size. It holds no more of the file than one
// line, plus a bit for each device ID in a needed vendor's block.
struct PciIdsScan {
    struct Vendor {
        std::uint16_t id;
        std::size_t first, last;  // its queries in `order`
    };
    const std::vector<PciIdQuery>* queries = nullptr;
    std::vector<std::size_t> order;  // query indices sorted by their ids
    std::vector<Vendor> vendors;     // the vendors asked for, by id
    std::vector<PciIdNames> names;
    bool needs_classes = true;  // a whole database ends in its list of device classes

    enum class Block { none, vendor, device_class } block = Block::none;
    const Vendor* current = nullptr;  // the needed vendor whose block this is
    bool device_seen = false;         // subsystem lines may follow
    bool subclass_seen = false;       // programming interface lines may follow
    bool device_needed = false;       // the current device is asked for
    std::size_t device_first = 0, device_last = 0;  // its queries in `order`
    int last_vendor = -1;  // none yet
    std::bitset<65536> devices_listed;             // in the current needed vendor's block
    std::vector<std::uint32_t> subsystems_listed;  // in the current needed device's block
    bool classes_seen = false;
    bool broken = false;
    std::uint64_t bytes = 0;
    std::string carry;  // the start of a line that the next piece ends
};

// `needs_classes` false: a fragment in the database's syntax, not a whole file.
void begin_pci_ids_scan(PciIdsScan& scan, const std::vector<PciIdQuery>& queries,
                        bool needs_classes = true);
// False once the text broke the format: nothing more needs to be read.
bool feed_pci_ids(PciIdsScan& scan, std::string_view text);
// At the end of the text: true when it was whole, and the names can be used.
bool finish_pci_ids_scan(PciIdsScan& scan);

// Looks the queries up in the text of a whole database, in one pass; false,
// with no names, when the text is not a whole, well-formed database.
bool lookup_pci_ids(const std::vector<PciIdQuery>& queries, std::string_view text,
                    std::vector<PciIdNames>& names);

// Fills in, level by level, what `names` lacks from `more`: a vendor, device or
// subsystem name that `names` already has is kept.
void supplement_pci_id_names(PciIdNames& names, const PciIdNames& more);

// The description in the forms lspci shows: "Vendor Device (Subsystem)",
// "Vendor Device", "Vendor Device dddd", "Device vvvv:dddd".
std::u16string describe_pci_device(const PciIdQuery& query, const PciIdNames& names);

// UTF-8 to UTF-16; each byte that does not begin a valid sequence becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);
