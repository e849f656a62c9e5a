#include "pci_sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text.h"

namespace {

// Exactly the whole of `text` as hex, between min_digits and max_digits long.
bool parse_hex(std::string_view text, std::size_t min_digits, std::size_t max_digits,
               std::uint32_t& value) {
    return text.size() >= min_digits && text.size() <= max_digits && read_hex(text, value);
}

// An attribute is a regular file of a few bytes. Anything else (a FIFO, a
// terminal) could block or never end: O_NONBLOCK keeps the open from waiting.
bool read_hex_attribute(const std::string& path, std::size_t digits, std::uint32_t& value) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    char buffer[16];
    struct stat st;
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do {
            n = ::read(fd, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    return n >= 0 && static_cast<std::size_t>(n) < sizeof buffer &&
           parse_hex_attribute({buffer, static_cast<std::size_t>(n)}, digits, value);
}

// Every function has all four ID attributes; one missing is a damaged tree or
// a function that is going away.
bool read_ids(const std::string& dir, PciIds& ids) {
    std::uint32_t v[4];
    const char* const names[] = {"vendor", "device", "subsystem_vendor", "subsystem_device"};
    for (int i = 0; i < 4; ++i) {
        if (!read_hex_attribute(dir + "/" + names[i], 4, v[i])) return false;
    }
    ids = {static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]), static_cast<std::uint16_t>(v[2]),
           static_cast<std::uint16_t>(v[3])};
    return true;
}

// The names in a directory; false when it cannot be read to its end.
bool list_directory(const std::string& path, std::vector<std::string>& names, int& open_error) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        open_error = errno;
        return false;
    }
    open_error = 0;
    bool ok = true;
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return ok;
}

// The PCI functions below `dir` of the device tree: every folder named as a
// PCI address that has a class, behind bridges and nested roots too.
bool find_functions(const std::string& dir, std::vector<std::string>& functions) {
    std::vector<std::string> names;
    int error = 0;
    if (!list_directory(dir, names, error)) return false;
    for (const std::string& name : names) {
        std::uint64_t key;
        bool function = parse_pci_address(name, key);
        std::string path = dir + "/" + name;
        struct stat st;
        if ((!function && name.compare(0, 3, "pci") != 0) || ::lstat(path.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode)) {
            continue;
        }
        if (function && ::lstat((path + "/class").c_str(), &st) == 0) functions.push_back(name);
        if (!find_functions(path, functions)) return false;
    }
    return true;
}

// The functions under the device tree's PCI roots (devices/pci*), and whether
// there is any root. False when that cannot be told.
bool find_pci_roots(const std::string& root, bool& any_root, std::vector<std::string>& functions) {
    any_root = false;
    std::vector<std::string> tops;
    int error = 0;
    if (!list_directory(root + "/devices", tops, error)) return error == ENOENT;
    for (const std::string& top : tops) {
        if (top.compare(0, 3, "pci") != 0) continue;
        any_root = true;
        if (!find_functions(root + "/devices/" + top, functions)) return false;
    }
    return true;
}

}  // namespace

bool list_network_functions(const std::string& root, std::vector<PciFunction>& functions) {
    struct stat st;
    if (::stat((root + "/bus").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const std::string devices = root + "/bus/pci/devices";
    std::vector<std::string> names;
    int error = 0;
    bool listed = list_directory(devices, names, error);
    if (!listed && error != ENOENT) return false;
    // The bus lists every function of the device tree: one missing from it, or
    // a list that is missing or empty beside them, is damage. No PCI bus means
    // no adapters only where the device tree has no PCI either.
    bool any_root = false;
    std::vector<std::string> tree;
    if (!find_pci_roots(root, any_root, tree)) return false;
    if (!listed) return ::stat((root + "/bus/pci").c_str(), &st) != 0 && errno == ENOENT && !any_root;
    std::sort(names.begin(), names.end());
    for (const std::string& name : tree) {
        if (!std::binary_search(names.begin(), names.end(), name)) return false;
    }
    for (const std::string& name : names) {
        PciFunction function{};
        std::uint32_t device_class = 0;
        const std::string dir = devices + "/" + name;
        if (!parse_pci_address(name, function.address) ||
            !read_hex_attribute(dir + "/class", 6, device_class)) {
            return false;
        }
        if (device_class >> 16 != 0x02) continue;
        function.ids_read = read_ids(dir, function.ids);
        functions.push_back(function);
    }
    std::sort(functions.begin(), functions.end(),
              [](const PciFunction& a, const PciFunction& b) { return a.address < b.address; });
    return true;
}

bool parse_pci_address(std::string_view name, std::uint64_t& key) {
    std::size_t colon1 = name.find(':');
    if (colon1 == std::string_view::npos) return false;
    std::size_t colon2 = name.find(':', colon1 + 1);
    std::size_t dot = name.find('.', colon1 + 1);
    if (colon2 == std::string_view::npos || dot == std::string_view::npos || dot < colon2) {
        return false;
    }
    std::uint32_t domain, bus, device, function;
    if (!parse_hex(name.substr(0, colon1), 4, 8, domain) ||
        !parse_hex(name.substr(colon1 + 1, colon2 - colon1 - 1), 2, 2, bus) ||
        !parse_hex(name.substr(colon2 + 1, dot - colon2 - 1), 2, 2, device) ||
        !parse_hex(name.substr(dot + 1), 1, 1, function) || device > 0x1f || function > 7) {
        return false;
    }
    key = std::uint64_t{domain} << 16 | bus << 8 | device << 3 | function;
    return true;
}

bool parse_hex_attribute(std::string_view text, std::size_t digits, std::uint32_t& value) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (text.size() != digits + 2 || text[0] != '0' || text[1] != 'x') return false;
    return parse_hex(text.substr(2), digits, digits, value);
}
