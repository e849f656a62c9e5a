// The check run, run with the arguments given: its whole standard output
// and its return value.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check_run.h"
#include "output.h"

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
    int status = run_check(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    return {testing::internal::GetCapturedStdout(), status};
}
