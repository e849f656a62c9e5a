// The check run, run with the arguments given: its whole standard output
// and its return value.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check_run.h"
#include "output.h"
#include "test_pieces.h"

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
    int status = 0;
    std::string output = captured_output([&] { status = run_check(static_cast<int>(args.size()), argv.data()); });
    return {output, status};
}
