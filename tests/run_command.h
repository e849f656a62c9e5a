// Runs a shell command line and keeps its standard output and exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct CommandResult {
    std::string output;
    int status;  // the exit status, or -1 when the command did not exit
};

// A file of this test process's own, so that tests may run side by side. It
// is removed when the process exits, so that none is left in the temporary
// folder; a forked child that leaves by _exit removes nothing.
inline std::string scratch(const std::string& name) {
    static std::vector<std::string> made;
    static const pid_t owner = getpid();
    static const bool removed_at_exit = std::atexit([] {
        if (getpid() == owner) {
            for (const std::string& path : made) std::remove(path.c_str());
        }
    }) == 0;
    static_cast<void>(removed_at_exit);
    std::string path = testing::TempDir() + "adapter_check_" + std::to_string(getpid()) + "_" + name;
    if (std::find(made.begin(), made.end(), path) == made.end()) made.push_back(path);
    return path;
}

inline CommandResult run_command(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {"popen failed", -1};
    std::string output;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The shell words that run a program of this build: through the emulator,
// where the build is for another processor.
inline std::string program_command(const std::string& program) {
#ifdef EMULATOR_COMMAND
    return std::string(EMULATOR_COMMAND) + "'" + program + "'";
#else
    return "'" + program + "'";
#endif
}

#ifdef IN_FAKE_SYSTEM
// The command line that runs `command` (the program and its arguments, shell
// words) under a fake system; `options` are those of in_fake_system.sh.
inline std::string in_fake_system(const std::string& options, const std::string& command) {
    return std::string("sh '") + IN_FAKE_SYSTEM + "' --paths '" + PCI_IDS_PATHS + "' " + options +
           " -- " + command;
}
#endif
