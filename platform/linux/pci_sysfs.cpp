// Reads the PCI functions that sysfs shows: the device tree under the PCI
// roots, /sys/devices/pciDDDD:BB, held against the bus list, and each
// network function's IDs.
#include "pci_sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "folder_listing.h"
#include "interrupted.h"
#include "messages.h"
#include "text.h"
#include "trace_text.h"

namespace {

// The attributes of a function that are read.
enum Attribute { class_attribute, vendor, device, subsystem_vendor, subsystem_device, attribute_count };
constexpr const char* attribute_names[attribute_count] = {"class", "vendor", "device", "subsystem_vendor",
                                                          "subsystem_device"};
constexpr unsigned char missing = 0xff;
constexpr std::size_t class_digits = 6, id_digits = 4;
// The base class of network controllers, the top byte of a function's class.
constexpr std::uint32_t network_controller = 0x02;

// A function's address and the path of its folder; in the order of their
// addresses, then of their paths.
struct AddressPath {
    std::uint64_t address;
    std::string path;
};
bool operator<(const AddressPath& a, const AddressPath& b) {
    return a.address != b.address ? a.address < b.address : a.path < b.path;
}

// Whether `sorted` holds a function of that address.
bool holds(const std::vector<AddressPath>& sorted, std::uint64_t address) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), address,
                               [](const AddressPath& item, std::uint64_t a) { return item.address < a; });
    return it != sorted.end() && it->address == address;
}

// The type that a function folder's listing gives each attribute; `missing`
// where the folder has none.
struct AttributeTypes {
    unsigned char of[attribute_count] = {missing, missing, missing, missing, missing};

    // Notes the type of `name` where it is one of the attributes.
    void note(std::string_view name, unsigned char type) {
        for (int a = 0; a < attribute_count; ++a) {
            if (name == attribute_names[a]) of[a] = type;
        }
    }
};

// Whether a failure shows a name that is gone, as a bus that changes leaves
// one for a moment, or damage that stays. A removed function leaves names
// that are gone, and attributes whose reads the kernel refuses.
enum class Cause { damage, gone };
Cause cause_of(int error) { return error == ENOENT || error == ENODEV ? Cause::gone : Cause::damage; }

// A read that failed: the trace's line for it, and its cause.
struct Failure {
    std::u16string why;
    Cause cause = Cause::damage;
};

// Every failure here has this shape: it is noted, and the read returns false.
bool fail(Failure& failure, std::u16string why, Cause cause) {
    failure = {std::move(why), cause};
    return false;
}

// The descriptors of one folder and its attributes, closed together: each
// run of numbers without a gap in one call, as the lowest free numbers that
// each open takes make them, where Linux has close_range (5.9 on), else one
// by one. A number that the process had open before breaks a run.
struct Descriptors {
    int fds[1 + attribute_count] = {};
    int count = 0;
};

void add(Descriptors& open, int fd) { open.fds[open.count++] = fd; }

// The `count` descriptors at `fds`.
void close_together(const int* fds, int count) {
    for (int first = 0, last = 0; first < count; first = ++last) {
        while (last + 1 < count && fds[last + 1] == fds[last] + 1) ++last;
        if (last == first ||
            ::close_range(static_cast<unsigned>(fds[first]), static_cast<unsigned>(fds[last]), 0) != 0) {
            for (int i = first; i <= last; ++i) ::close(fds[i]);
        }
    }
}

void close_all(Descriptors& open) {
    close_together(open.fds, open.count);
    open.count = 0;
}

struct Walk {
    Listing listing;
    std::vector<PciFunction> network;    // every network function read
    std::vector<AddressPath> functions;  // every function of the device tree
    std::vector<AddressPath> classless;  // folders named as functions, without a class
    bool moved = false;                  // something was gone
    Failure failure;
};

bool fail(Walk& walk, std::u16string why, Cause cause) {
    walk.moved = walk.moved || cause == Cause::gone;
    return fail(walk.failure, std::move(why), cause);
}

// Opens the folder `name` at `at` into `fd`, not through a link where
// `links` refuses them; false, with the walk failed by its path and error,
// where it cannot. A folder that is gone where `if_gone` skips it is not
// there to read: the walk has moved, and `fd` is -1.
enum class Links { follow, refuse };
enum class IfGone { fail, skip };
bool open_folder(Walk& walk, int at, const char* name, const std::string& path, Links links, IfGone if_gone, int& fd) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    fd = again_if_interrupted([&] { return ::openat(at, name, flags); });
    if (fd >= 0) return true;
    int error = errno;
    if (if_gone == IfGone::skip && cause_of(error) == Cause::gone) {
        walk.moved = true;
        return true;
    }
    return fail(walk, failure_line(path, error), cause_of(error));
}

// The attribute `name` of the folder open at `fd`, which its listing gave as
// `type`: a regular file of "0x" and `digits` hex digits. O_NONBLOCK keeps a
// FIFO put in its place from blocking; O_NOFOLLOW keeps a link from reaching
// a device that never ends. Its descriptor joins `open`.
bool read_attribute(int fd, const std::string& folder, const char* name, unsigned char type, std::size_t digits,
                    std::uint32_t& value, Descriptors& open, Failure& failure) {
    // Its path is made only for a failure's line: a walk reads thousands.
    auto path = [&] { return folder + "/" + name; };
    if (type == missing) return fail(failure, failure_line(path(), ENOENT), Cause::gone);
    if (int error = entry_type(fd, name, type)) return fail(failure, failure_line(path(), error), cause_of(error));
    if (type != DT_REG) return fail(failure, failure_line(path(), trace_text::not_regular_file), Cause::damage);
    int file = again_if_interrupted([&] { return ::openat(fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW); });
    if (file < 0) {
        int error = errno;
        return fail(failure, failure_line(path(), error), cause_of(error));
    }
    add(open, file);
    char buffer[16];
    ssize_t n = again_if_interrupted([&] { return ::read(file, buffer, sizeof buffer); });
    if (n < 0) {
        int error = errno;
        return fail(failure, failure_line(path(), error), cause_of(error));
    }
    // A longer value fills the buffer, and is no value of this shape either.
    if (!parse_hex_attribute({buffer, static_cast<std::size_t>(n)}, digits, value)) {
        return fail(failure, failure_line(path(), format_line(trace_text::not_hex, {std::uint64_t{digits}})),
                    Cause::damage);
    }
    return true;
}

// The function whose folder is open at `fd`: its class, and a network
// function's IDs, their descriptors joining `open`. An ID that cannot be read
// leaves the function unreadable; a class that cannot be read fails the walk.
bool read_function(Walk& walk, int fd, const std::string& path, std::uint64_t address, const AttributeTypes& types,
                   Descriptors& open) {
    std::uint32_t device_class = 0;
    Failure failure;
    if (!read_attribute(fd, path, attribute_names[class_attribute], types.of[class_attribute], class_digits,
                        device_class, open, failure)) {
        return fail(walk, std::move(failure.why), failure.cause);
    }
    if (device_class >> 16 != network_controller) return true;
    PciFunction function{address, path, true, {}, {}};
    std::uint32_t v[attribute_count] = {};
    for (int a = vendor; a <= subsystem_device; ++a) {
        if (!read_attribute(fd, path, attribute_names[a], types.of[a], id_digits, v[a], open, failure)) {
            function.ids_read = false;
            function.why = std::move(failure.why);
            walk.moved = walk.moved || failure.cause == Cause::gone;
            break;
        }
    }
    function.ids = {static_cast<std::uint16_t>(v[vendor]), static_cast<std::uint16_t>(v[device]),
                    static_cast<std::uint16_t>(v[subsystem_vendor]), static_cast<std::uint16_t>(v[subsystem_device])};
    walk.network.push_back(std::move(function));
    return true;
}

// "pci" and a domain and a bus, as "pci0000:00" or, behind a volume
// management device, "pci10000:e0": the name of a PCI root. Its bus's own
// folder, "pci_bus", and any other name are none.
bool is_root_name(std::string_view name) {
    std::uint64_t key;
    return name.size() > 3 && name.compare(0, 3, "pci") == 0 &&
           parse_pci_address(std::string(name.substr(3)) + ":00.0", key);
}

// The folders of a listing to enter, in the order of their names, whatever
// order the file system lists them in.
struct Folder {
    std::string name;
    bool function;  // named as a PCI address, whose key `address` is; or as a root
    std::uint64_t address;
};
bool by_name(const Folder& a, const Folder& b) { return a.name < b.name; }

// The folder `fd` of `path`, which its caller opened and this closes: a
// function where `address` is given and it has a class; then every folder in
// it named as a PCI address or as a PCI root (as behind a volume management
// device, whose folder is no bridge's). Enters no file and follows no link.
bool walk_folder(Walk& walk, int fd, const std::string& path, const std::uint64_t* address) {
    Descriptors open;
    add(open, fd);
    Listing& listing = walk.listing;
    if (int error = list_folder(fd, listing, ListingEnd::room_left)) {
        close_all(open);
        return fail(walk, failure_line(path, error), cause_of(error));
    }
    AttributeTypes types;
    std::vector<Folder> folders;
    std::string unknown;  // an entry whose type could not be told, and why
    int error = 0;
    for_each_entry(listing, [&](std::string_view name, unsigned char type) {
        std::uint64_t key = 0;
        // Only a folder, or an entry of a type not told yet, may be one to enter.
        bool function = false;
        if ((type == DT_DIR || type == DT_UNKNOWN) &&
            ((function = parse_pci_address(name, key)) || is_root_name(name))) {
            std::string entry(name);
            if (int e = entry_type(fd, entry.c_str(), type)) {
                // One that is gone is not there to read; of the others, the
                // first by name is the one named.
                if (cause_of(e) == Cause::gone) {
                    walk.moved = true;
                } else if (error == 0 || entry < unknown) {
                    error = e;
                    unknown = entry;
                }
                return;
            }
            if (type == DT_DIR) {
                folders.push_back({std::move(entry), function, key});
                return;
            }
        }
        types.note(name, type);
    });
    bool whole = error == 0 || fail(walk, failure_line(path + "/" + unknown, error), Cause::damage);
    if (whole && address != nullptr) {
        if (types.of[class_attribute] == missing) {
            walk.classless.push_back({*address, path});
        } else {
            walk.functions.push_back({*address, path});
            whole = read_function(walk, fd, path, *address, types, open);
        }
    }
    if (!whole || folders.empty()) {
        close_all(open);
        return whole;
    }
    // A folder with folders in it stays open for them; its attributes go now.
    close_together(open.fds + 1, open.count - 1);
    std::sort(folders.begin(), folders.end(), by_name);
    for (std::size_t i = 0; whole && i < folders.size(); ++i) {
        const Folder& folder = folders[i];
        const std::string child_path = path + "/" + folder.name;
        int child;
        whole = open_folder(walk, fd, folder.name.c_str(), child_path, Links::refuse, IfGone::skip, child);
        if (whole && child >= 0)
            whole = walk_folder(walk, child, child_path, folder.function ? &folder.address : nullptr);
    }
    ::close(fd);
    return whole;
}

// A function that the bus lists and the device tree under its roots does
// not hold (as under a hypervisor's bus): read through the bus's link.
bool read_linked_function(Walk& walk, int bus, const std::string& bus_path, const std::string& name,
                          std::uint64_t address) {
    const std::string path = bus_path + "/" + name;
    int fd;
    if (!open_folder(walk, bus, name.c_str(), path, Links::follow, IfGone::fail, fd)) return false;
    Descriptors open;
    add(open, fd);
    Listing& listing = walk.listing;
    int error = list_folder(fd, listing, ListingEnd::room_left);
    AttributeTypes types;
    for_each_entry(listing, [&](std::string_view entry, unsigned char type) { types.note(entry, type); });
    bool whole = error == 0 ? read_function(walk, fd, path, address, types, open)
                            : fail(walk, failure_line(path, error), cause_of(error));
    close_all(open);
    return whole;
}

// The bus list's PCI addresses and their names, sorted, the list read to the
// end that the kernel reports; false where an entry is no PCI address,
// naming the first such by name, whatever order the file system lists them in.
bool read_bus(Walk& walk, int bus, const std::string& bus_path, std::vector<AddressPath>& listed) {
    Listing& listing = walk.listing;
    if (int error = list_folder(bus, listing, ListingEnd::reported)) {
        return fail(walk, failure_line(bus_path, error), cause_of(error));
    }
    std::string bad;
    bool whole = true;
    for_each_entry(listing, [&](std::string_view name, unsigned char) {
        std::uint64_t key;
        if (parse_pci_address(name, key)) {
            listed.push_back({key, std::string(name)});
        } else if (whole || name < bad) {
            bad = name;
            whole = false;
        }
    });
    if (!whole) return fail(walk, failure_line(bus_path + "/" + bad, trace_text::not_pci_address), Cause::damage);
    std::sort(listed.begin(), listed.end());
    return true;
}

// The device tree: every root under devices, in the order of their names;
// `any_root` where there is one. No device tree at all leaves the bus list
// alone to tell the functions.
bool walk_tree(Walk& walk, const std::string& root, bool& any_root) {
    const std::string devices = root + "/devices";
    int fd = again_if_interrupted([&] { return ::open(devices.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return cause_of(errno) == Cause::gone || fail(walk, failure_line(devices, errno), Cause::damage);
    Listing& listing = walk.listing;
    int error = list_folder(fd, listing, ListingEnd::room_left);
    std::vector<std::string> roots;
    std::string unknown;
    for_each_entry(listing, [&](std::string_view name, unsigned char type) {
        if (!is_root_name(name)) return;
        std::string entry(name);
        if (int e = entry_type(fd, entry.c_str(), type)) {
            // The first by name is the one named.
            if (error == 0 || "/" + entry < unknown) {
                error = e;
                unknown = "/" + entry;
            }
        } else if (type == DT_DIR) {
            roots.push_back(std::move(entry));
        }
    });
    std::sort(roots.begin(), roots.end());
    bool whole = error == 0 || fail(walk, failure_line(devices + unknown, error), cause_of(error));
    any_root = !roots.empty();
    for (std::size_t i = 0; whole && i < roots.size(); ++i) {
        const std::string path = devices + "/" + roots[i];
        int top;
        whole = open_folder(walk, fd, roots[i].c_str(), path, Links::refuse, IfGone::fail, top) &&
                walk_folder(walk, top, path, nullptr);
    }
    ::close(fd);
    return whole;
}

// The tree against the bus list, which must list every function of the tree:
// one missing from it is damage, or a function that comes or goes. Then every
// function of the bus list that the tree did not read, through its link.
bool check_tree_against_bus(Walk& walk, int bus, const std::string& bus_path, const std::vector<AddressPath>& listed) {
    std::sort(walk.functions.begin(), walk.functions.end());
    std::sort(walk.classless.begin(), walk.classless.end());
    for (const AddressPath& function : walk.functions) {
        if (!holds(listed, function.address)) {
            return fail(walk, failure_line(function.path, format_line(trace_text::not_on_bus, {printable(bus_path)})),
                        Cause::gone);
        }
    }
    for (const AddressPath& entry : listed) {
        if (holds(walk.functions, entry.address)) continue;
        auto it = std::lower_bound(walk.classless.begin(), walk.classless.end(), AddressPath{entry.address, {}});
        if (it != walk.classless.end() && it->address == entry.address) {
            return fail(walk, failure_line(it->path + "/class", ENOENT), Cause::gone);
        }
        if (!read_linked_function(walk, bus, bus_path, entry.path, entry.address)) return false;
    }
    return true;
}

// The bus list open at `bus`, or -1 where there is none: then the sysfs must
// show its buses at least. False where it cannot be told.
bool open_bus_list(Walk& walk, const std::string& root, int& bus, int& bus_error) {
    const std::string bus_path = root + "/bus/pci/devices";
    bus = again_if_interrupted([&] { return ::open(bus_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    bus_error = bus < 0 ? errno : 0;
    if (bus >= 0) return true;
    if (cause_of(bus_error) == Cause::damage) return fail(walk, failure_line(bus_path, bus_error), Cause::damage);
    const std::string bus_root = root + "/bus";
    struct stat st;
    if (again_if_interrupted([&] { return ::stat(bus_root.c_str(), &st); }) != 0) {
        return fail(walk, failure_line(bus_root, errno), Cause::damage);
    }
    if (!S_ISDIR(st.st_mode)) return fail(walk, failure_line(bus_root, ENOTDIR), Cause::damage);
    return true;
}

bool list(Walk& walk, const std::string& root) {
    const std::string bus_path = root + "/bus/pci/devices";
    int bus, bus_error;
    if (!open_bus_list(walk, root, bus, bus_error)) return false;
    std::vector<AddressPath> listed;
    bool any_root = false;
    bool whole = (bus < 0 || read_bus(walk, bus, bus_path, listed)) && walk_tree(walk, root, any_root) &&
                 check_tree_against_bus(walk, bus, bus_path, listed);
    if (bus >= 0) ::close(bus);
    if (!whole) return false;
    // No bus list is no PCI bus, and so no adapters; but not beside a PCI bus
    // or a PCI root, where it is damage.
    const std::string pci_bus = root + "/bus/pci";
    struct stat st;
    if (bus < 0 &&
        (again_if_interrupted([&] { return ::stat(pci_bus.c_str(), &st); }) == 0 || errno != ENOENT || any_root)) {
        return fail(walk, failure_line(bus_path, bus_error), Cause::damage);
    }
    return true;
}

}  // namespace

bool list_network_functions(const std::string& root, std::vector<PciFunction>& functions, bool& moved,
                            std::u16string& why) {
    Walk walk;
    bool whole = list(walk, root);
    moved = walk.moved;
    why = std::move(walk.failure.why);
    if (!whole) return false;
    functions = std::move(walk.network);
    std::sort(functions.begin(), functions.end(),
              [](const PciFunction& a, const PciFunction& b) { return a.address < b.address; });
    return true;
}

bool parse_pci_address(std::string_view name, std::uint64_t& key) {
    std::size_t colon1 = name.find(':');
    if (colon1 == std::string_view::npos) return false;
    std::size_t colon2 = name.find(':', colon1 + 1);
    std::size_t dot = name.find('.', colon1 + 1);
    if (colon2 == std::string_view::npos || dot == std::string_view::npos || dot < colon2) return false;
    std::string_view domain = name.substr(0, colon1), bus = name.substr(colon1 + 1, colon2 - colon1 - 1),
                     slot = name.substr(colon2 + 1, dot - colon2 - 1), function = name.substr(dot + 1);
    std::uint32_t d, b, s, f;
    if (domain.size() < 4 || bus.size() != 2 || slot.size() != 2 || function.size() != 1 || !read_hex(domain, d) ||
        !read_hex(bus, b) || !read_hex(slot, s) || !read_hex(function, f) || s > 0x1f || f > 7) {
        return false;
    }
    key = std::uint64_t{d} << 16 | b << 8 | s << 3 | f;
    return true;
}

bool parse_hex_attribute(std::string_view text, std::size_t digits, std::uint32_t& value) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (text.size() != digits + 2 || text[0] != '0' || text[1] != 'x') return false;
    return read_hex(text.substr(2), value);
}
