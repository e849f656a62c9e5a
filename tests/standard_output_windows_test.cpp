// Standard output on Windows: what a console is given.
#include <gtest/gtest.h>

#include "console_text.h"

namespace {

// Checks that console_text puts a carriage return before each line feed and leaves other text,
// accented and CJK letters included, as it was.
TEST(WindowsConsole, EveryLineFeedGoesOutAsCarriageReturnAndLineFeed) {
    EXPECT_EQ(console_text(u"verbose_mode = 1\nBlacklists:\n"), u"verbose_mode = 1\r\nBlacklists:\r\n");
    EXPECT_EQ(console_text(u"\n\n"), u"\r\n\r\n");
    EXPECT_EQ(console_text(u"1"), u"1");
    // A carriage return on its own gains nothing.
    EXPECT_EQ(console_text(u"a\rb\n"), u"a\rb\r\n");
    EXPECT_EQ(console_text(u""), u"");
    EXPECT_EQ(console_text(u"Contr\u00f4leur \u65e5\n"), u"Contr\u00f4leur \u65e5\r\n");
}

}  // namespace
