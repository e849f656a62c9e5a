// Standard output on Linux: readied once, a failed write leaves the process
// alive, and text goes out as UTF-8 bytes.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "output.h"
#include "test_pieces.h"

namespace {

TEST(LinuxStandardOutput, AReaderThatLeftAndAFullDiskKillNothing) {
    set_up_standard_output();
    sigset_t blocked;
    ASSERT_EQ(sigprocmask(SIG_BLOCK, nullptr, &blocked), 0);
    EXPECT_TRUE(sigismember(&blocked, SIGPIPE));
    EXPECT_TRUE(sigismember(&blocked, SIGXFSZ));
    // A pipe without a reader: the write fails, and the process goes on.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    close(ends[1]);
}

TEST(LinuxStandardOutput, TextGoesOutAsUtf8Bytes) {
    set_up_standard_output();
    EXPECT_EQ(captured_output([] {
                  write_standard_output(u"Contr\u00f4leur \u65e5 \U0001d11e\n");
                  write_standard_output(u"1");
              }),
              "Contr\xc3\xb4leur \xe6\x97\xa5 \xf0\x9d\x84\x9e\n1");
}

}  // namespace
