// The interactive prompt on a real terminal: rovik runs on a pseudo-terminal, a session
// is typed in, and the test reads what the user would see. Linux only (the terminal is a
// POSIX pseudo-terminal; the Windows build reads plain lines, tested by piping).
#include "test_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

// rovik started on a pseudo-terminal of its own; ended when the object goes.
class RovikOnTerminal {
  public:
    RovikOnTerminal() {
        pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::setenv("USERPROFILE", profile_.Path().c_str(), 1);
            ::unsetenv("VEKO_TRACE_LOGGING");
            const std::string rovik = rovikif_test::ProgramPath("rovik");
            ::execl(rovik.c_str(), rovik.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
    }
    ~RovikOnTerminal() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0)
            ::close(terminal_);
    }
    RovikOnTerminal(const RovikOnTerminal&) = delete;
    RovikOnTerminal& operator=(const RovikOnTerminal&) = delete;

    bool Started() const { return pid_ > 0; }

    // Reads until the output holds `text` (after what earlier waits found), or the terminal
    // closes, or the deadline passes. Carriage returns are dropped.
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
            if (Clock::now() > end) {
                PrintWhereItWaits();
                return -1;
            }
            ::poll(nullptr, 0, 10);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& Output() const { return output_; }

    // Whether the terminal is in line mode, where it edits lines itself and takes Ctrl-D
    // as its own end-of-file mark rather than passing it on.
    bool InLineMode() const {
        termios modes{};
        return ::tcgetattr(terminal_, &modes) == 0 && (modes.c_lflag & ICANON) != 0;
    }

  private:
    // With ROVIKIF_HANG_BACKTRACE set, a program that does not end shows where it waits:
    // its threads' stacks, its signal state and its terminal's modes.
    void PrintWhereItWaits() const {
        if (std::getenv("ROVIKIF_HANG_BACKTRACE") == nullptr)
            return;
        const std::string pid = std::to_string(pid_);
        const std::string command = "grep -E 'Sig|ShdPnd' /proc/" + pid +
                                    "/status; stty -a < /proc/" + pid + "/fd/0; gdb -p " + pid +
                                    " -batch -ex 'thread apply all bt' 2>&1";
        std::fprintf(stderr, "rovik (pid %s) has not ended:\n", pid.c_str());
        std::fflush(stderr);
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "(the backtrace could not be taken)\n");
    }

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
    std::string output_;
    std::string::size_type seen_ = 0;
};

constexpr char kReleased[] = "> ReleaseSystem (system 1, at the end)\n  result 1\n";

void ExpectInterruptedAndReleased(RovikOnTerminal& rovik) {
    EXPECT_EQ(rovik.WaitForExit(), 0) << rovik.Output();
    EXPECT_NE(rovik.Output().find("rovik: interrupted"), std::string::npos) << rovik.Output();
    EXPECT_NE(rovik.Output().find(kReleased), std::string::npos) << rovik.Output();
}

TEST(PromptOnTerminal, TypedSessionEndsWithQuitAndReleasesTheSystem) {
    RovikOnTerminal rovik;
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type("ReserveEmuPin pin=0\n");
    ASSERT_TRUE(rovik.WaitFor("result 0\n")) << rovik.Output();
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type("GetCurrentState selector=pins\n");
    ASSERT_TRUE(rovik.WaitFor("result 1, 0x1\n")) << rovik.Output();
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type("Nonsense\n");
    ASSERT_TRUE(rovik.WaitFor("error: unknown operation \"Nonsense\"")) << rovik.Output();
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type("quit\n");
    EXPECT_EQ(rovik.WaitForExit(), 0) << rovik.Output();
    EXPECT_NE(rovik.Output().find(kReleased), std::string::npos) << rovik.Output();
}

// Ctrl-D the moment the prompt shows, in several sessions: by then the terminal has left
// line mode, where Ctrl-D would be the terminal's own end-of-file mark and never reach the
// line editor.
TEST(PromptOnTerminal, EndOfInputReleasesTheSystem) {
    constexpr int kSessions = 20;
    for (int session = 0; session < kSessions; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        RovikOnTerminal rovik;
        ASSERT_TRUE(rovik.Started());
        ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
        EXPECT_FALSE(rovik.InLineMode());
        rovik.Type("\x04"); // Ctrl-D on an empty line
        EXPECT_EQ(rovik.WaitForExit(), 0) << rovik.Output();
        EXPECT_NE(rovik.Output().find(kReleased), std::string::npos) << rovik.Output();
        if (::testing::Test::HasFailure())
            return;
    }
}

// The Ctrl-C tests below do not run in the ThreadSanitizer preset (its test filter): there a
// Ctrl-C pressed as the line editor starts is now and then never seen by rovik (no signal
// pending, its handler never run), which then waits for input. The cause is still open.
TEST(PromptOnTerminal, InterruptReleasesTheSystem) {
    RovikOnTerminal rovik;
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type("\x03"); // Ctrl-C
    ExpectInterruptedAndReleased(rovik);
}

TEST(PromptOnTerminal, InterruptWhileALineIsTypedReleasesTheSystem) {
    RovikOnTerminal rovik;
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type("ReserveEmu");
    ASSERT_TRUE(rovik.WaitFor("ReserveEmu")) << rovik.Output();
    rovik.Type("\x03");
    ExpectInterruptedAndReleased(rovik);
    EXPECT_EQ(rovik.Output().find("unknown operation"), std::string::npos) << rovik.Output();
}

// Ctrl-C pressed at a spread of moments from the first line of output on: while the
// system is created, while the line editor starts, as the prompt is written and while the
// read waits. Whatever the moment, the prompt ends. The terminal discards the output not
// yet read at each Ctrl-C (the line editor's modes keep that on), so the output is checked
// only after a single press; several presses check the ending alone.
struct InterruptMoments {
    const char* name;
    int presses;
};

class InterruptAtAnyMoment : public ::testing::TestWithParam<InterruptMoments> {};

TEST_P(InterruptAtAnyMoment, EndsThePrompt) {
    constexpr int kLastDelayMicroseconds = 8000; // past the prompt, under the sanitizers too
    constexpr int kStepMicroseconds = 250;
    const int presses = GetParam().presses;
    for (int delay = 0; delay <= kLastDelayMicroseconds; delay += kStepMicroseconds) {
        SCOPED_TRACE("Ctrl-C " + std::to_string(delay) + " us after the first line");
        RovikOnTerminal rovik;
        ASSERT_TRUE(rovik.Started());
        ASSERT_TRUE(rovik.WaitFor("rovik: module")) << rovik.Output();
        // The pause only places the interrupt; the outcome must not depend on it.
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        for (int press = 0; press < presses; ++press)
            rovik.Type("\x03");
        if (presses == 1)
            ExpectInterruptedAndReleased(rovik);
        else
            EXPECT_EQ(rovik.WaitForExit(), 0) << rovik.Output();
        if (::testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(PromptOnTerminal, InterruptAtAnyMoment,
                         ::testing::Values(InterruptMoments{"Once", 1},
                                           InterruptMoments{"ThreeTimes", 3}),
                         [](const ::testing::TestParamInfo<InterruptMoments>& moments) {
                             return std::string(moments.param.name);
                         });

} // namespace
