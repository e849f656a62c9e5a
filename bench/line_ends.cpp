// The database scan's two ways of finding line ends and telling line shapes,
// 64 bytes at a time with SSE2 and the portable one, timed in turn in one
// process over the same file held in memory, warm: the median of each in
// milliseconds, and the portable one's ratio to SSE2.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pci_database.h"

namespace {

double once(int fd, Instructions isa) {
    std::vector<PciIds> queries = {{0x8086, 0x15bc, 0x17aa, 0x2292}};
    std::vector<PciNames> names;
    std::u16string why;
    lseek(fd, 0, SEEK_SET);
    auto start = std::chrono::steady_clock::now();
    bool whole = read_pci_ids(fd, "pci.ids", queries, names, why, pci_ids_piece, isa);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return whole ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "/usr/share/misc/pci.ids";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    int fd = memfd_create("pci.ids", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 2;
    std::vector<double> vector, plain;
    for (int r = 0; r < rounds; ++r) {
        vector.push_back(once(fd, Instructions::vector));
        plain.push_back(once(fd, Instructions::portable));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    if (vector.front() < 0 || plain.front() < 0) return 1;
    double a = median(vector), b = median(plain);
    std::printf("%.3f %.3f %.3f\n", a, b, b / a);
    return 0;
}
