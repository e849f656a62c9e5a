// The program's main, linked into a test under another name, run with the
// arguments given: its whole standard output and its return value.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output.h"

int run_adapter_check(int argc, char** argv);

struct Outcome {
    std::string output;
    int status;
};

inline Outcome run_main(std::vector<std::string> args) {
    verbose_mode = false;
    args.insert(args.begin(), "adapter_check");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    int status = run_adapter_check(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    return {testing::internal::GetCapturedStdout(), status};
}
