// The reference for the work that adapter_check must do: read the PCI ID
// database in pieces and find every line, as the floor does, and make the
// least walk of sysfs: list the bus, read each function's class, and read
// the four IDs of each network function. It checks nothing.
//   read_lines_and_walk [DATABASE]
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The first bytes of an attribute of the function at `folder`, or "".
std::string attribute(const std::string& folder, const char* name) {
    int fd = ::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char value[16];
    ssize_t n = ::read(fd, value, sizeof value);
    ::close(fd);
    return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : "";
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "/usr/share/misc/pci.ids";
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 2;
    static char chunk[32768];
    unsigned long lines = 0;
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
        const char* end = chunk + n;
        for (const char* p = chunk; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
            ++lines;
        }
    }
    ::close(fd);
    unsigned long adapters = 0;
    const std::string bus = "/sys/bus/pci/devices";
    if (DIR* dir = ::opendir(bus.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            const std::string folder = bus + "/" + entry->d_name;
            if (attribute(folder, "class").compare(0, 4, "0x02") != 0) continue;
            for (const char* id : {"vendor", "device", "subsystem_vendor", "subsystem_device"}) attribute(folder, id);
            ++adapters;
        }
        ::closedir(dir);
    }
    std::printf("%lu %lu\n", lines, adapters);
    return 0;
}
