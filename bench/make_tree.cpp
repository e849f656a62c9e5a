// Writes a sysfs tree with COUNT network adapters for the benchmark, as the
// kernel shows them to both adapter_check and lspci: a folder per function
// under devices/pci0000:00 with its class, IDs, revision and the first 64
// bytes of its configuration space, and a link to it in bus/pci/devices. The IDs are real
// ones, spread over the whole database, so that every adapter is looked up.
//   make_tree DATABASE COUNT FOLDER
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

void fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) fail(path);
}

// Vendor and device IDs of the database, in its order.
std::vector<std::pair<unsigned, unsigned>> device_ids(const char* database) {
    std::vector<std::pair<unsigned, unsigned>> ids;
    std::ifstream in(database);
    unsigned vendor = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("C ", 0) == 0) break;
        if (line.size() > 6 && line[0] != '\t' && line[0] != '#') vendor = std::stoul(line.substr(0, 4), nullptr, 16);
        if (line.size() > 7 && line[0] == '\t' && line[1] != '\t') {
            ids.emplace_back(vendor, std::stoul(line.substr(1, 4), nullptr, 16));
        }
    }
    return ids;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_tree DATABASE COUNT FOLDER\n");
        return 2;
    }
    const std::vector<std::pair<unsigned, unsigned>> ids = device_ids(argv[1]);
    const unsigned long count = std::strtoul(argv[2], nullptr, 10);
    const std::string root = argv[3];
    if (ids.empty() || count > 65536) return 2;
    for (const char* dir : {"", "/bus", "/bus/pci", "/bus/pci/devices", "/devices", "/devices/pci0000:00"}) {
        if (mkdir((root + dir).c_str(), 0755) != 0) fail(root + dir);
    }
    for (unsigned long n = 0; n < count; ++n) {
        const auto [vendor, device] = ids[n * ids.size() / (count ? count : 1)];
        char name[16], value[16];
        std::snprintf(name, sizeof name, "0000:%02lx:%02lx.%lx", n / 256, n / 8 % 32, n % 8);
        const std::string folder = root + "/devices/pci0000:00/" + name;
        if (mkdir(folder.c_str(), 0755) != 0) fail(folder);
        auto hex = [&](unsigned v, int digits) {
            std::snprintf(value, sizeof value, "0x%0*x\n", digits, v);
            return std::string(value);
        };
        write_file(folder + "/class", hex(0x020000, 6));
        write_file(folder + "/vendor", hex(vendor, 4));
        write_file(folder + "/device", hex(device, 4));
        write_file(folder + "/subsystem_vendor", hex(vendor, 4));
        write_file(folder + "/subsystem_device", hex(0, 4));
        write_file(folder + "/revision", hex(0, 2));
        // Vendor, device, then the class code at 0x09 to 0x0b, the subsystem at 0x2c.
        std::string config(64, '\0');
        config[0] = static_cast<char>(vendor), config[1] = static_cast<char>(vendor >> 8);
        config[2] = static_cast<char>(device), config[3] = static_cast<char>(device >> 8);
        config[0x0b] = 0x02;
        config[0x2c] = static_cast<char>(vendor), config[0x2d] = static_cast<char>(vendor >> 8);
        write_file(folder + "/config", config);
        const std::string link = root + "/bus/pci/devices/" + name;
        if (symlink((std::string("../../../devices/pci0000:00/") + name).c_str(), link.c_str()) != 0) fail(link);
    }
    return 0;
}
