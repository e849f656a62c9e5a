// Whether a piece of code ends within a bound: it runs in a child process,
// which is killed where it does not end in time, so that a loop without end
// fails an assertion rather than hold the test until the runner's timeout.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

inline bool ends_within(std::chrono::milliseconds bound, const std::function<void()>& code) {
    pid_t child = fork();
    if (child == 0) {
        code();
        _exit(0);
    }
    if (child < 0) return false;
    auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
