// The output: the verdict, and the trace written as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "output.h"

namespace {

std::string captured(void (*write)()) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    write();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The trace only in verbose mode; the verdict in either.
TEST(Output, TheVerdictIsOneDigitAndTraceTextIsWrittenAsItIs) {
    for (bool verbose : {false, true}) {
        verbose_mode = verbose;
        EXPECT_EQ(captured([] { write_verdict(Verdict::clean); }), "1");
        EXPECT_EQ(captured([] { write_verdict(Verdict::not_clean); }), "0");
        EXPECT_EQ(captured([] { trace(u"50% of %s\n"); }), verbose ? "50% of %s\n" : "");
        EXPECT_EQ(captured([] { trace(u"#%d: %s\n", {std::uint64_t{1}, u"Caf\u00e9"}); }),
                  verbose ? "#1: Caf\xc3\xa9\n" : "");
    }
    verbose_mode = false;
}

}  // namespace
