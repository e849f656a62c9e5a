// A system call that a signal interrupted is made again, a bounded number of
// times.
#include <gtest/gtest.h>

#include <cerrno>

#include "interrupted.h"

namespace {

TEST(Interrupted, ACallIsMadeAgainUpToItsBound) {
    for (int interruptions : {0, 1, 3, interruptions_allowed}) {
        int calls = 0;
        int result = again_if_interrupted([&] {
            if (calls++ < interruptions) {
                errno = EINTR;
                return -1;
            }
            return 7;
        });
        EXPECT_EQ(result, 7) << interruptions;
        EXPECT_EQ(calls, interruptions + 1);
    }
    // Interrupted without end, it fails with EINTR after its bound.
    int calls = 0;
    int result = again_if_interrupted([&] {
        ++calls;
        errno = EINTR;
        return -1;
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(calls, interruptions_allowed + 1);
    // Another error is no interruption: the call is made once.
    calls = 0;
    result = again_if_interrupted([&] {
        ++calls;
        errno = EIO;
        return -1;
    });
    EXPECT_EQ(calls, 1);
}

}  // namespace
