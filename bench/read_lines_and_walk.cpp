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

#include "count_lines.h"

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
    static char chunk[32768];
    long lines = count_lines(argc > 1 ? argv[1] : "/usr/share/misc/pci.ids", chunk, sizeof chunk);
    if (lines < 0) return 2;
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
    std::printf("%ld %lu\n", lines, adapters);
    return 0;
}
