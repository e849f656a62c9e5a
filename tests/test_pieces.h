// What the tests share: the listing that opens every verbose trace, the
// capture of standard output, a file's bytes, and a folder of a test's own.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

// What "/v" prints first: the mode, then the blacklist's listing.
inline const std::string verbose_listing =
    "verbose_mode = 1\nBlacklists:\n(Intel, 9462), (Realtek, RTL8821CE), \n\n";

// Everything that `write` puts on standard output.
inline std::string captured_output(const std::function<void()>& write) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    write();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

#ifndef _WIN32
// A test with a folder of its own, made before it and removed after it:
// `top`, as the program's paths name it and as its descriptors do.
class InTempFolder : public testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "adapter_check_XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        top = fs::canonical(templ);
    }
    void TearDown() override { fs::remove_all(top); }
    fs::path top;
};
#endif
