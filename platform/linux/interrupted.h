// System calls that a signal interrupted, made again.
#pragma once

#include <cerrno>

// The program sets no signal handler, so a call is interrupted only where the
// process was stopped and continued: a few times at most. One that fails so
// without end fails with EINTR, rather than hold the run.
constexpr int interruptions_allowed = 16;

template <typename Call>
auto again_if_interrupted(Call call) {
    auto result = call();
    for (int i = 0; result < 0 && errno == EINTR && i < interruptions_allowed; ++i) result = call();
    return result;
}
