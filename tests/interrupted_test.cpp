// A system call that a signal interrupted is made again, a bounded number of
// times.
#include <gtest/gtest.h>

#include <cerrno>

#include "ends_within.h"
#include "interrupted.h"

namespace {

TEST(Interrupted, ACallIsMadeAgainUpToItsBound) {
    // Sixteen interruptions in a row are made good, the seventeenth is not.
    ASSERT_EQ(interruptions_allowed, 16);
    for (int interruptions : {0, 1, 3, 16}) {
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
    // Interrupted without end, it fails with EINTR after its bound, at once.
    int calls = 0, result = 0, error = 0;
    EXPECT_TRUE(ends_within(std::chrono::seconds(5), [&] {
        result = again_if_interrupted([&] {
            ++calls;
            errno = EINTR;
            return -1;
        });
        error = errno;
        if (result != -1 || error != EINTR || calls != 17) _exit(1);
    }));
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
