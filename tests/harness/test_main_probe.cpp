// Cases for the checks of the suite's test main (CheckTestMain.cmake): run one process per
// case, they pass, fail and end as the checks expect. No test of its own.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Process-wide state, as the library keeps: each case finds it untouched only in a process
// of its own.
int marks = 0;

// Allocated and dropped by Leak.InTheCase, so that nothing points at the block at the end.
int* volatile dropped = nullptr;

} // namespace

TEST(Fresh, First) {
    EXPECT_EQ(marks, 0);
    ++marks;
}

TEST(Fresh, Second) {
    EXPECT_EQ(marks, 0);
    ++marks;
}

TEST(Ends, Fails) { ADD_FAILURE() << "the case fails, as the check expects"; }

TEST(Ends, Aborts) { std::abort(); }

TEST(Ends, Passes) { SUCCEED(); }

TEST(Ends, DISABLED_Disabled) { SUCCEED(); }

TEST(Leak, InTheCase) {
    dropped = new int[4];
    dropped = nullptr;
}

// Starts this program on Leak.InTheCase and passes whatever that process's status.
TEST(Leak, InAProcessItStarts) {
    char self[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    char filter[] = "--gtest_filter=Leak.InTheCase";
    char* arguments[] = {self, filter, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self, nullptr, nullptr, arguments, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
}
