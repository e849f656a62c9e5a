// Counts the lines of a file read in pieces of `piece` bytes, finding each
// with memchr: the floor's work, and the reference's first half.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

// The line feeds of the file at `path`, read into `chunk`; -1 where it cannot be opened.
inline long count_lines(const char* path, char* chunk, std::size_t piece) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    long lines = 0;
    for (ssize_t n; (n = ::read(fd, chunk, piece)) > 0;) {
        const char* end = chunk + n;
        for (const char* p = chunk; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p) {
            ++lines;
        }
    }
    ::close(fd);
    return lines;
}
