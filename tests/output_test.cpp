// The output: the verdict, and the trace written as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "output.h"
#include "test_pieces.h"

namespace {

// The trace only in verbose mode; the verdict in either.
TEST(Output, TheVerdictIsOneDigitAndTraceTextIsWrittenAsItIs) {
    for (bool verbose : {false, true}) {
        verbose_mode = verbose;
        EXPECT_EQ(captured_output([] { write_verdict(Verdict::clean); }), "1");
        EXPECT_EQ(captured_output([] { write_verdict(Verdict::not_clean); }), "0");
        EXPECT_EQ(captured_output([] { trace(u"50% of %s\n"); }), verbose ? "50% of %s\n" : "");
        EXPECT_EQ(captured_output([] { trace(u"#%d: %s\n", {std::uint64_t{1}, u"Caf\u00e9"}); }),
                  verbose ? "#1: Caf\xc3\xa9\n" : "");
    }
    verbose_mode = false;
}

}  // namespace
