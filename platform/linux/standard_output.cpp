// Standard output on Linux: UTF-8 bytes through the one narrow stream.
#include <csignal>
#include <cstdio>

#include "output.h"
#include "text.h"

namespace {

char buffer[4096];

}  // namespace

void set_up_standard_output() {
    // A reader that leaves early, or a full disk under a file size limit, must
    // not kill the process before it exits: the exit status carries the verdict.
    // Blocked, either signal stays pending and the write fails instead.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    // The stream is given its buffer, so that it asks the system nothing for
    // one; where that fails, it keeps its own.
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void write_standard_output(std::u16string_view text) {
    std::string bytes = utf8_from_utf16(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}
