// Standard output on Linux: UTF-8 bytes through the one narrow stream.
#include <csignal>
#include <cstdio>

#include "output.h"
#include "text.h"

void write_standard_output(std::u16string_view text) {
    // A reader that leaves early, or a full disk under a file size limit, must
    // not kill the process before it exits: the exit status carries the verdict.
    static const bool signals_ignored =
        std::signal(SIGPIPE, SIG_IGN) != SIG_ERR && std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    static_cast<void>(signals_ignored);
    std::string bytes = utf8_from_utf16(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}
