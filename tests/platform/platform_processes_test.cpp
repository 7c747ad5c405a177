// The platform's process and thread ids and its process list.
#include "platform/processes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace platform = VEKO_KALM::platform;

namespace {

// The id as the system reports it right now, asked afresh.
std::uint32_t SystemThreadId() {
#ifdef _WIN32
    return ::GetCurrentThreadId();
#else
    // The raw system call asks the kernel each time, so this value can't come from anything the
    // process remembered. It returns long, hence the cast.
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
#endif
}

TEST(PlatformProcesses, ThisProcessIsListed) {
    const std::uint32_t self = platform::CurrentProcessId();
    EXPECT_NE(self, 0u);
    EXPECT_EQ(platform::FindProcess(self), platform::ProcessListing::Listed);
}

TEST(PlatformProcesses, ThreadsHaveTheirOwnIds) {
    const std::uint32_t main = platform::CurrentThreadId();
    std::uint32_t other = 0;
    // The join comes before other is read, so the write in the second thread is complete and
    // visible here.
    std::thread([&] { other = platform::CurrentThreadId(); }).join();
    EXPECT_NE(main, 0u);
    EXPECT_NE(other, 0u);
    EXPECT_NE(main, other);
    // Asked again after the second thread has asked: an id remembered once for the whole process
    // would fail here or above.
    EXPECT_EQ(main, platform::CurrentThreadId());
}

// The id is the system's on every call, also once the thread has asked for it before.
TEST(PlatformProcesses, ThreadIdIsTheSystemsInEveryThread) {
    const auto idsAgree = [] {
        const std::uint32_t first = platform::CurrentThreadId();
        return first == SystemThreadId() && platform::CurrentThreadId() == SystemThreadId();
    };
    EXPECT_TRUE(idsAgree());
    bool inOtherThread = false;
    // The new thread runs the same check, with the main thread's id already asked for.
    std::thread([&] { inOtherThread = idsAgree(); }).join();
    EXPECT_TRUE(inOtherThread);
    EXPECT_TRUE(idsAgree());
}

#ifndef _WIN32
// A forked child runs on a thread of its own: it must not report the parent thread's id.
TEST(PlatformProcesses, ForkedChildReportsItsOwnThreadId) {
    // Asking before the fork matters: whatever the calling thread remembers of its id is copied
    // into the child's memory.
    const std::uint32_t parent = platform::CurrentThreadId();
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child reports through its exit status and leaves by _exit, so it neither runs the
    // remaining tests nor flushes output buffers copied from the parent.
    if (child == 0) {
        const std::uint32_t inChild = platform::CurrentThreadId();
        ::_exit(inChild == SystemThreadId() && inChild != parent ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit; a child ended by a signal stops the test
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST(PlatformProcesses, ChildIsListedWhileItRunsAndNotAfter) {
    rovikif_test::TempDirectory directory;
    const std::string pidFile = directory.Join("child.pid");
    const std::string releaseFile = directory.Join("release");
    rovikif_test::ChildProcess child(rovikif_test::ProgramPath("platform_child"),
                                     {"wait", pidFile, releaseFile});
    ASSERT_NE(child.Id(), 0u);

    std::string pidText;
    // A child that writes nothing fails the comparison below after 30 seconds instead of hanging
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((pidText = rovikif_test::ReadFile(pidFile)).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pidText, std::to_string(child.Id()));
    EXPECT_EQ(platform::FindProcess(child.Id()), platform::ProcessListing::Listed);

    rovikif_test::WriteFile(releaseFile, "go");
    // The exit is awaited before the last lookup, since a process that still runs would rightly be
    // listed.
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(platform::FindProcess(child.Id()), platform::ProcessListing::NotListed);
}

} // namespace
