#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace platform = VEKO_KALM::platform;

namespace {

TEST(PlatformProcesses, ThisProcessIsListed) {
    const std::uint32_t self = platform::CurrentProcessId();
    EXPECT_NE(self, 0u);
    EXPECT_EQ(platform::FindProcess(self), platform::ProcessListing::Listed);
}

TEST(PlatformProcesses, ThreadsHaveTheirOwnIds) {
    const std::uint32_t main = platform::CurrentThreadId();
    std::uint32_t other = 0;
    std::thread([&] { other = platform::CurrentThreadId(); }).join();
    EXPECT_NE(main, 0u);
    EXPECT_NE(other, 0u);
    EXPECT_NE(main, other);
    EXPECT_EQ(main, platform::CurrentThreadId());
}

TEST(PlatformProcesses, ChildIsListedWhileItRunsAndNotAfter) {
    rovikif_test::TempDirectory directory;
    const std::string pidFile = directory.Join("child.pid");
    const std::string releaseFile = directory.Join("release");
    rovikif_test::ChildProcess child(rovikif_test::ProgramPath("platform_child"),
                                     {"wait", pidFile, releaseFile});
    ASSERT_NE(child.Id(), 0u);

    std::string pidText;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((pidText = rovikif_test::ReadFile(pidFile)).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pidText, std::to_string(child.Id()));
    EXPECT_EQ(platform::FindProcess(child.Id()), platform::ProcessListing::Listed);

    rovikif_test::WriteFile(releaseFile, "go");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(platform::FindProcess(child.Id()), platform::ProcessListing::NotListed);
}

} // namespace
