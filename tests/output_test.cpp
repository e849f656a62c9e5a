// The output: the verdict, and the trace written as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "output.h"

namespace {

std::string captured(void (*write)()) {
    // Text still buffered from earlier must leave before the capture starts, or it could count as
    // output of `write`.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    write();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(Output, TheVerdictIsOneDigitAndTraceTextIsWrittenAsItIs) {
    EXPECT_EQ(captured([] { write_verdict(true); }), "1");
    EXPECT_EQ(captured([] { write_verdict(false); }), "0");
    EXPECT_EQ(captured([] { trace(u"50% of %s\n"); }), "50% of %s\n");
    // The one UTF-16 unit 00e9 comes out as the two UTF-8 bytes c3 a9.
    EXPECT_EQ(captured([] { trace(u"#%d: %s\n", {u"1", u"Caf\u00e9"}); }), "#1: Caf\xc3\xa9\n");
}

}  // namespace
