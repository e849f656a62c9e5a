// Makes one PCI function come and go in a fake sysfs, as the kernel does: the
// function's folder and attributes first, then its bus link; on removal the
// link first, then the attributes and the folder. Runs until it is killed.
//   bus_changer SYSFS ADDRESS PAUSE_MS
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const attributes[][2] = {{"class", "0x020000\n"},  {"vendor", "0x8086\n"},
                                     {"device", "0x1520\n"},    {"subsystem_vendor", "0x8086\n"},
                                     {"subsystem_device", "0x0000\n"}};

void pause_ms(long ms) {
    timespec t{ms / 1000, ms % 1000 * 1000000};
    nanosleep(&t, nullptr);
}

// Each attribute is whole when it appears, as in sysfs: written aside, then renamed.
void put(const std::string& stage, const std::string& folder, const char* name, const char* value) {
    std::string aside = stage + "/" + name;
    int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, value, std::char_traits<char>::length(value)) < 0 || close(fd) != 0 ||
        rename(aside.c_str(), (folder + "/" + name).c_str()) != 0) {
        std::perror("bus_changer");
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string sys = argv[1], address = argv[2];
    const long pause = std::atol(argv[3]);
    const std::string folder = sys + "/devices/pci0000:00/" + address, link = sys + "/bus/pci/devices/" + address,
                      stage = sys + "/../stage";
    mkdir(stage.c_str(), 0755);
    for (;;) {
        mkdir(folder.c_str(), 0755);
        for (const auto& [name, value] : attributes) put(stage, folder, name, value);
        symlink(("../../../devices/pci0000:00/" + address).c_str(), link.c_str());
        pause_ms(pause);
        unlink(link.c_str());
        for (const auto& [name, value] : attributes) unlink((folder + "/" + name).c_str());
        rmdir(folder.c_str());
        pause_ms(pause);
    }
}
