// The floor for reading the PCI ID database: open the file, read it in 64 KiB
// pieces and find every line, doing nothing with them. adapter_check does this
// much and checks every line too.
#include <cstdio>

#include "count_lines.h"

int main(int argc, char** argv) {
    static char chunk[65536];
    long lines = count_lines(argc > 1 ? argv[1] : "/usr/share/misc/pci.ids", chunk, sizeof chunk);
    if (lines < 0) return 2;
    std::printf("%ld\n", lines);
    return 0;
}
