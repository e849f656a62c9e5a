// The floor for reading the PCI ID database: open the file, read it in 64 KiB
// pieces and find every line, doing nothing with them. adapter_check does this
// much and checks every line too.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "/usr/share/misc/pci.ids";
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 2;
    static char chunk[65536];
    unsigned long lines = 0;
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
        const char* end = chunk + n;
        for (const char* p = chunk; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
            ++lines;
        }
    }
    ::close(fd);
    std::printf("%lu\n", lines);
    return 0;
}
