// The interactive prompt on a real terminal: rovik runs on a pseudo-terminal, a session
// is typed in, and the test reads what the user would see. Linux only (the terminal is a
// POSIX pseudo-terminal; the Windows build reads plain lines, tested by piping).
#include "test_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

class PromptOnTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::setenv("USERPROFILE", profile_.Path().c_str(), 1);
            ::unsetenv("VEKO_TRACE_LOGGING");
            const std::string rovik = rovikif_test::ProgramPath("rovik");
            ::execl(rovik.c_str(), rovik.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
    }
    void TearDown() override {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0)
            ::close(terminal_);
    }

    // Reads until the output holds `text` (after `from`), or the terminal closes, or the
    // deadline passes. Carriage returns are dropped.
    bool WaitFor(const std::string& text) {
        const auto end = Clock::now() + kDeadline;
        while (output_.find(text, seen_) == std::string::npos) {
            if (!ReadSome(end))
                return false;
        }
        seen_ = output_.find(text, seen_) + text.size();
        return true;
    }

    void Type(const std::string& text) {
        ASSERT_EQ(::write(terminal_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Reads to the end of the output and waits for the exit status.
    int WaitForExit() {
        const auto end = Clock::now() + kDeadline;
        while (ReadSome(end)) {
        }
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > end)
                return -1;
            ::poll(nullptr, 0, 10);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string output_;

  private:
    bool ReadSome(Clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{terminal_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t count = ::read(terminal_, buffer, sizeof(buffer));
        if (count <= 0)
            return false; // EIO: the program closed the terminal
        for (ssize_t i = 0; i < count; ++i) {
            if (buffer[i] != '\r')
                output_ += buffer[i];
        }
        return true;
    }

    rovikif_test::TempDirectory profile_;
    int terminal_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string::size_type seen_ = 0;
};

TEST_F(PromptOnTerminal, TypedSessionEndsWithQuitAndReleasesTheSystem) {
    ASSERT_TRUE(WaitFor("rovik> ")) << output_;
    Type("ReserveEmuPin pin=0\n");
    ASSERT_TRUE(WaitFor("result 0\n")) << output_;
    ASSERT_TRUE(WaitFor("rovik> ")) << output_;
    Type("GetCurrentState selector=pins\n");
    ASSERT_TRUE(WaitFor("result 1, 0x1\n")) << output_;
    ASSERT_TRUE(WaitFor("rovik> ")) << output_;
    Type("Nonsense\n");
    ASSERT_TRUE(WaitFor("error: unknown operation \"Nonsense\"")) << output_;
    ASSERT_TRUE(WaitFor("rovik> ")) << output_;
    Type("quit\n");
    EXPECT_EQ(WaitForExit(), 0) << output_;
    EXPECT_NE(output_.find("> ReleaseSystem (system 1, at the end)\n  result 1\n"),
              std::string::npos)
        << output_;
}

TEST_F(PromptOnTerminal, EndOfInputReleasesTheSystem) {
    ASSERT_TRUE(WaitFor("rovik> ")) << output_;
    Type("\x04"); // Ctrl-D on an empty line
    EXPECT_EQ(WaitForExit(), 0) << output_;
    EXPECT_NE(output_.find("> ReleaseSystem (system 1, at the end)\n  result 1\n"),
              std::string::npos)
        << output_;
}

TEST_F(PromptOnTerminal, InterruptReleasesTheSystem) {
    ASSERT_TRUE(WaitFor("rovik> ")) << output_;
    Type("\x03"); // Ctrl-C
    EXPECT_EQ(WaitForExit(), 0) << output_;
    EXPECT_NE(output_.find("rovik: interrupted"), std::string::npos) << output_;
    EXPECT_NE(output_.find("> ReleaseSystem (system 1, at the end)\n  result 1\n"),
              std::string::npos)
        << output_;
}

} // namespace
