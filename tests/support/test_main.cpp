// The main of the suite's GoogleTest programs. Without options of its own it runs the
// selected cases as GoogleTest's main does. With --rovikif_fork_each_case (POSIX only) it
// runs each selected case in a child process of its own, forked before any case has run, so
// that no case sees what another left in the process (the library keeps process-wide state)
// while the program starts only once: under valgrind, which follows a fork without starting
// again, that is one start for all the cases. The program then fails when any case's process
// ends other than with status 0, and names each such case on a line of its own:
//
//     [ CASE FAILED ] <program> <Suite.Case>: <how its process ended>
//
// When ROVIKIF_CASE_PROCESSES names a file, a line "<process id> <program> <Suite.Case>" is
// added to it for each case's process, so that a memory checker can name the case whose
// process, or a process it started, reported errors (tests/valgrind.sh).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr char kForkOption[] = "--rovikif_fork_each_case";

#ifndef _WIN32

// Whether NAME matches PATTERN, in which '*' stands for any run of characters and '?' for
// any one character, as in GoogleTest's filters.
bool MatchesPattern(const char* pattern, const char* name) {
    const char* star = nullptr; // the last '*' seen, and where its match ends so far
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// Whether NAME matches one of the ':'-separated patterns of LIST.
bool MatchesList(const std::string& list, const std::string& name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(':', start);
        const std::string pattern = list.substr(start, end - start);
        if (MatchesPattern(pattern.c_str(), name.c_str()))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

// Whether the case FULL_NAME ("Suite.Case") passes GoogleTest's filter "positive[-negative]";
// an empty positive part selects every case.
bool PassesFilter(const std::string& filter, const std::string& fullName) {
    const std::size_t dash = filter.find('-');
    std::string positive = filter.substr(0, dash);
    if (positive.empty())
        positive = "*";
    if (!MatchesList(positive, fullName))
        return false;
    return dash == std::string::npos || !MatchesList(filter.substr(dash + 1), fullName);
}

bool IsDisabled(const char* name) {
    return std::strncmp(name, "DISABLED_", 9) == 0;
}

// The cases RUN_ALL_TESTS would run, in its order, by full name.
std::vector<std::string> SelectedCases() {
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool alsoDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<std::string> cases;
    const testing::UnitTest& unitTest = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unitTest.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unitTest.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            const std::string fullName = std::string(info.test_suite_name()) + "." + info.name();
            if (!alsoDisabled && (IsDisabled(info.test_suite_name()) || IsDisabled(info.name())))
                continue;
            if (PassesFilter(filter, fullName))
                cases.push_back(fullName);
        }
    }
    return cases;
}

// A case whose process has not ended after this long is taken for hung: the same bound as
// the memcheck run's on each test (scripts/test.sh).
constexpr std::chrono::seconds kCaseTimeLimit{600};

void RecordCaseProcess(pid_t process, const std::string& program, const std::string& name) {
    const char* list = std::getenv("ROVIKIF_CASE_PROCESSES");
    if (list == nullptr || *list == '\0')
        return;
    const std::string line = std::to_string(process) + " " + program + " " + name + "\n";
    const int file = open(list, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0 || write(file, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::fprintf(stderr, "%s: cannot add to %s: %s\n", program.c_str(), list,
                     std::strerror(errno));
    if (file >= 0)
        close(file);
}

// Waits for the case's process CHILD to end, SIGCHLD being blocked; empty when it ended
// with status 0, otherwise how it ended.
std::string AwaitCase(pid_t child, const sigset_t& childEnded) {
    const auto deadline = std::chrono::steady_clock::now() + kCaseTimeLimit;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            if (WIFEXITED(status))
                return WEXITSTATUS(status) == 0
                           ? std::string()
                           : "exit status " + std::to_string(WEXITSTATUS(status));
            if (WIFSIGNALED(status))
                return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                       strsignal(WTERMSIG(status)) + ")";
            return "ended with wait status " + std::to_string(status);
        }
        if (ended < 0 && errno != EINTR)
            return std::string("cannot be waited for: ") + std::strerror(errno);
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "still running after " + std::to_string(kCaseTimeLimit.count()) +
                   " seconds: killed";
        }
        // Until the child ends (the signal is left pending when it ended before the wait
        // began), or a second has passed.
        const timespec second{1, 0};
        sigtimedwait(&childEnded, nullptr, &second);
    }
}

// Runs each selected case in a forked child. Returns the program's exit status in this
// process; returns nothing in a child, whose filter then names its case alone, for the
// caller to run it.
std::optional<int> RunEachCaseInAChild(const char* argv0) {
    const std::vector<std::string> cases = SelectedCases();
    const char* slash = std::strrchr(argv0, '/');
    const std::string program = slash != nullptr ? slash + 1 : argv0;

    // SIGCHLD is blocked while the cases run, so that its arrival can be waited for; each
    // child gets the mask back before its case begins.
    sigset_t childEnded;
    sigset_t previousMask;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childEnded, &previousMask);

    int failures = 0;
    for (const std::string& name : cases) {
        // What is buffered now would be written again by the child.
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            sigprocmask(SIG_SETMASK, &previousMask, nullptr);
            GTEST_FLAG_SET(filter, name);
            return std::nullopt;
        }
        std::string failure;
        if (child < 0) {
            failure = std::string("cannot fork: ") + std::strerror(errno);
        } else {
            RecordCaseProcess(child, program, name);
            failure = AwaitCase(child, childEnded);
        }
        if (!failure.empty()) {
            ++failures;
            std::printf("[ CASE FAILED ] %s %s: %s\n", program.c_str(), name.c_str(),
                        failure.c_str());
        }
    }
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);

    std::printf("[ FORKED      ] %s: %zu cases, each in a process of its own: %zu passed, %d "
                "failed\n",
                program.c_str(), cases.size(), cases.size() - failures, failures);
    return failures == 0 ? 0 : 1;
}

#endif

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Other arguments are left alone, as GoogleTest's main leaves them; a misspelt option of
    // this main's own would silently run every case in one process.
    bool forkEachCase = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kForkOption) == 0) {
            forkEachCase = true;
        } else if (std::strncmp(argv[i], "--rovikif_", 10) == 0) {
            std::fprintf(stderr, "%s: unknown option %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    if (forkEachCase) {
#ifdef _WIN32
        std::fprintf(stderr, "%s: %s: this platform has no fork\n", argv[0], kForkOption);
        return 2;
#else
        if (const std::optional<int> status = RunEachCaseInAChild(argv[0]))
            return *status;
#endif
    }
    return RUN_ALL_TESTS();
}
