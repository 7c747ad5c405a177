// How rovik ends with standard streams other than a terminal's: each case is one run of
// the tool, its streams set up between fork and exec, a signal sent to it when its output
// shows a given text. Linux only.
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(30);

enum class Input {
    kScript,   // the case's text, from a file
    kHeldOpen, // the case's text through a pipe the test keeps open
    kClosed,   // descriptor 0 closed
    kZeros,    // /dev/zero: one endless line
};

enum class Output {
    kRead,       // a pipe the test reads
    kFull,       // /dev/full
    kClosed,     // descriptor 1 closed
    kReaderGone, // a pipe whose read end is closed before rovik starts
};

struct StreamCase {
    const char* name;
    std::vector<std::string> arguments; // "SCRIPT" stands for the script file's path
    Input input;
    const char* text; // the script, or what is written to the held pipe
    Output output;
    const char* signalAfter; // send `signal` once standard output holds this (null: none)
    int signal;
    int status;
    std::vector<std::string> expectOut; // in this order on standard output
    std::vector<std::string> rejectOut;
    const char* expectErr; // on standard error (null: nothing on standard error)
    bool releaseInLog;     // the trace log records the system's release
};

constexpr char kLongRun[] = "ReserveEmuPin pin=0\nrun cycles=100000000000\nclock\n";
constexpr char kReleased[] = "> ReleaseSystem (system 1, at the end)\n  result 1\n";

const StreamCase kCases[] = {
    {"RunInterrupted",
     {"run", "SCRIPT"},
     Input::kScript,
     kLongRun,
     Output::kRead,
     "> run cycles=100000000000\n",
     SIGINT,
     130,
     {"  result 2, running, interrupted after ", " cycles\nrovik: interrupted\n", kReleased},
     {"> clock"},
     "",
     false},
    {"RunTerminated",
     {"run", "SCRIPT"},
     Input::kScript,
     kLongRun,
     Output::kRead,
     "> run cycles=100000000000\n",
     SIGTERM,
     143,
     {"interrupted after ", "rovik: ended by signal 15\n", kReleased},
     {"> clock"},
     "",
     false},
    {"PipedPromptInterruptedInARun",
     {},
     Input::kHeldOpen,
     kLongRun,
     Output::kRead,
     "> run cycles=100000000000\n",
     SIGINT,
     130,
     {"  result 2, running, interrupted after ", "rovik: interrupted\n", kReleased},
     {"> clock"},
     "",
     false},
    {"PipedPromptInterruptedWaiting",
     {},
     Input::kHeldOpen,
     "clock\n",
     Output::kRead,
     "> clock\n  result 0, cycles 0\n",
     SIGINT,
     130,
     {"rovik: interrupted\n", kReleased},
     {},
     "",
     false},
    {"PipedPromptHungUp",
     {},
     Input::kHeldOpen,
     "clock\n",
     Output::kRead,
     "> clock\n  result 0, cycles 0\n",
     SIGHUP,
     129,
     {"rovik: ended by signal 1\n", kReleased},
     {},
     "",
     false},
    // The prompt ends as at end of input; a script from nothing is an empty script.
    {"PromptWithInputClosed",
     {},
     Input::kClosed,
     "",
     Output::kRead,
     nullptr,
     0,
     0,
     {"> CreateSystem (system 1)\n  result 0\n", kReleased},
     {},
     "",
     false},
    {"RunWithInputClosed",
     {"run"},
     Input::kClosed,
     "",
     Output::kRead,
     nullptr,
     0,
     0,
     {kReleased},
     {},
     "",
     false},
    {"PromptOnEndlessLine",
     {},
     Input::kZeros,
     "",
     Output::kRead,
     nullptr,
     0,
     1,
     {kReleased},
     {},
     "<stdin>:1: line too long\n",
     false},
    {"RunToFullOutput",
     {"run", "SCRIPT"},
     Input::kScript,
     "clock\n",
     Output::kFull,
     nullptr,
     0,
     1,
     {},
     {},
     "rovik: cannot write the output: No space left on device\n",
     false},
    {"RunToClosedOutput",
     {"run", "SCRIPT"},
     Input::kScript,
     "clock\n",
     Output::kClosed,
     nullptr,
     0,
     1,
     {},
     {},
     "rovik: cannot write the output: Bad file descriptor\n",
     false},
    {"PromptToFullOutput",
     {},
     Input::kHeldOpen,
     "clock\n",
     Output::kFull,
     nullptr,
     0,
     1,
     {},
     {},
     "rovik: cannot write the output: No space left on device\n",
     false},
    // Nobody reads: the systems are still released (the log says so), and nothing more
    // is said.
    {"RunToAGoneReader",
     {"--trace", "1", "run", "SCRIPT"},
     Input::kScript,
     "clock\nclock\n",
     Output::kReaderGone,
     nullptr,
     0,
     1,
     {},
     {},
     nullptr,
     true},
    {"PromptToAGoneReader",
     {"--trace", "1"},
     Input::kHeldOpen,
     "clock\n",
     Output::kReaderGone,
     nullptr,
     0,
     1,
     {},
     {},
     nullptr,
     true},
};

// Reads what is at hand on the descriptor into `text`; false at its end.
bool ReadSome(int descriptor, std::string& text) {
    char buffer[4096];
    const ssize_t count = ::read(descriptor, buffer, sizeof(buffer));
    if (count <= 0)
        return false;
    text.append(buffer, static_cast<std::size_t>(count));
    return true;
}

class RovikStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(RovikStreams, EndAsTheyShould) {
    const StreamCase& test = GetParam();
    // valgrind follows rovik and opens its log for it on the lowest free descriptor: a standard
    // descriptor closed for rovik is valgrind's log there (reading it fails with EBADF,
    // writing it reaches the log).
    if ((test.output == Output::kClosed || test.input == Input::kClosed) &&
        rovikif_test::UnderValgrind())
        GTEST_SKIP() << "valgrind's log takes the closed descriptor";
    rovikif_test::TempDirectory work;
    const std::string script = work.Join("session.rovik");
    rovikif_test::WriteFile(script, test.text);
    const std::string profile = work.Join("profile");
    std::filesystem::create_directory(profile);

    const std::string rovik = rovikif_test::ProgramPath("rovik");
    std::vector<std::string> argv = {rovik};
    for (const std::string& argument : test.arguments)
        argv.push_back(argument == "SCRIPT" ? script : argument);

    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    ASSERT_EQ(::pipe(inPipe), 0);
    ASSERT_EQ(::pipe(outPipe), 0);
    ASSERT_EQ(::pipe(errPipe), 0);
    if (test.output == Output::kReaderGone)
        ::close(outPipe[0]);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("USERPROFILE", profile.c_str(), 1);
        ::unsetenv("VEKO_TRACE_LOGGING");
        switch (test.input) {
        case Input::kScript:
            ::dup2(::open("/dev/null", O_RDONLY), 0);
            break;
        case Input::kHeldOpen:
            ::dup2(inPipe[0], 0);
            break;
        case Input::kClosed:
            ::close(0);
            break;
        case Input::kZeros:
            ::dup2(::open("/dev/zero", O_RDONLY), 0);
            break;
        }
        switch (test.output) {
        case Output::kRead:
        case Output::kReaderGone:
            ::dup2(outPipe[1], 1);
            break;
        case Output::kFull:
            ::dup2(::open("/dev/full", O_WRONLY), 1);
            break;
        case Output::kClosed:
            ::close(1);
            break;
        }
        ::dup2(errPipe[1], 2);
        for (int descriptor = 3; descriptor < 256; ++descriptor)
            ::close(descriptor);
        std::vector<char*> pointers;
        for (std::string& argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        ::execv(rovik.c_str(), pointers.data());
        std::_Exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (test.input == Input::kHeldOpen) {
        // rovik may have ended already (its output failed before it read a line): then the
        // write fails with EPIPE, which must not end the test with SIGPIPE.
        const std::string text = test.text;
        ::signal(SIGPIPE, SIG_IGN);
        const ssize_t written = ::write(inPipe[1], text.data(), text.size());
        ASSERT_TRUE(written == static_cast<ssize_t>(text.size()) || (written < 0 && errno == EPIPE))
            << std::strerror(errno);
    } else {
        ::close(inPipe[1]);
        inPipe[1] = -1;
    }

    // Both outputs to their ends, the signal sent when its text shows.
    std::string out, err;
    bool outOpen = test.output != Output::kReaderGone, errOpen = true;
    bool signalled = test.signalAfter == nullptr;
    const auto end = Clock::now() + kDeadline;
    while ((outOpen || errOpen) && Clock::now() < end) {
        pollfd ready[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                           {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        if (::poll(ready, 2, 100) < 0)
            break;
        if (ready[0].revents != 0 && !ReadSome(outPipe[0], out))
            outOpen = false;
        if (ready[1].revents != 0 && !ReadSome(errPipe[0], err))
            errOpen = false;
        if (!signalled && out.find(test.signalAfter) != std::string::npos) {
            ASSERT_EQ(::kill(pid, test.signal), 0);
            signalled = true;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0 && Clock::now() < end)
        ::poll(nullptr, 0, 10);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "rovik did not end";
    }
    if (inPipe[1] >= 0)
        ::close(inPipe[1]);
    if (test.output != Output::kReaderGone)
        ::close(outPipe[0]);
    ::close(errPipe[0]);

    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const std::string all = "standard output:\n" + out + "standard error:\n" + err;
    EXPECT_TRUE(signalled) << all;
    EXPECT_EQ(code, test.status) << all;
    std::string::size_type from = 0;
    for (const std::string& expected : test.expectOut) {
        const auto found = out.find(expected, from);
        EXPECT_NE(found, std::string::npos) << "\"" << expected << "\" in\n" << all;
        if (found != std::string::npos)
            from = found + expected.size();
    }
    for (const std::string& rejected : test.rejectOut)
        EXPECT_EQ(out.find(rejected), std::string::npos) << "\"" << rejected << "\" in\n" << all;
    if (test.expectErr == nullptr) {
        EXPECT_EQ(err, "");
    } else if (*test.expectErr != '\0') {
        EXPECT_NE(err.find(test.expectErr), std::string::npos) << all;
    }

    if (test.releaseInLog) {
        std::string records;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(profile) / ".VEKO-trace")) {
            if (entry.path().filename().string().rfind("veko_trace_log_", 0) == 0)
                records += rovikif_test::ReadFile(entry.path().string());
        }
        EXPECT_NE(records.find("RovikIF: ReleaseSystem()"), std::string::npos) << records;
    }
}

INSTANTIATE_TEST_SUITE_P(Rovik, RovikStreams, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& test) {
                             return std::string(test.param.name);
                         });

} // namespace
