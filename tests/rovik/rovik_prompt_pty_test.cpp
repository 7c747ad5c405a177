// The interactive prompt on a real terminal: rovik runs on a pseudo-terminal, a session
// is typed in, and the test reads what the user would see. Linux only (the terminal is a
// POSIX pseudo-terminal; the Windows build reads plain lines, tested by piping).
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

// What `stty -g` would show of a terminal's modes, to compare and to print.
std::string Modes(const termios& modes) {
    std::ostringstream text;
    text << std::hex << "iflag=" << modes.c_iflag << " oflag=" << modes.c_oflag
         << " cflag=" << modes.c_cflag << " lflag=" << modes.c_lflag
         << " ispeed=" << cfgetispeed(&modes) << " ospeed=" << cfgetospeed(&modes) << " cc=";
    for (int i = 0; i < NCCS; ++i)
        text << static_cast<unsigned>(modes.c_cc[i]) << (i + 1 < NCCS ? ":" : "");
    return text.str();
}

// How rovik is started on its terminal.
enum class Start {
    kLeader, // the leader of the terminal's session, as login_tty makes it
    // A job, as a shell starts one: in a process group of its own that has the terminal,
    // under a parent of the same session that waits for it. The group is not orphaned, so
    // the terminal's Ctrl-Z stops it (an orphaned group is never stopped by it).
    kJob,
};

// rovik started on a pseudo-terminal of its own with the given arguments; ended when the
// object goes. `adjust` changes the terminal's modes before rovik starts.
class RovikOnTerminal {
  public:
    explicit RovikOnTerminal(const std::vector<std::string>& arguments = {},
                             const std::function<void(termios&)>& adjust = nullptr,
                             Start start = Start::kLeader) {
        int child = -1;
        if (::openpty(&terminal_, &child, nullptr, nullptr, nullptr) != 0)
            return;
        termios modes{};
        ::tcgetattr(child, &modes);
        if (adjust) {
            adjust(modes);
            ::tcsetattr(child, TCSANOW, &modes);
        }
        ::tcgetattr(child, &before_);
        const std::string rovik = rovikif_test::ProgramPath("rovik");
        std::vector<std::string> argv = {rovik};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        int jobPipe[2] = {-1, -1}; // the job's process id, from its parent
        if (start == Start::kJob && ::pipe2(jobPipe, O_CLOEXEC) != 0)
            return;
        launcher_ = ::fork();
        if (launcher_ == 0) {
            ::close(terminal_);
            ::login_tty(child); // a session of its own, the terminal as its standard streams
            ::setenv("USERPROFILE", profile_.Path().c_str(), 1);
            ::unsetenv("VEKO_TRACE_LOGGING");
            std::vector<char*> pointers;
            for (std::string& argument : argv)
                pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            if (start == Start::kJob)
                RunAsAJob(rovik, pointers, jobPipe[1]);
            ::execv(rovik.c_str(), pointers.data());
            std::_Exit(127);
        }
        ::close(child);
        pid_ = launcher_;
        if (start == Start::kJob) {
            ::close(jobPipe[1]);
            pid_t job = -1;
            if (launcher_ < 0 || ::read(jobPipe[0], &job, sizeof(job)) != sizeof(job))
                job = -1;
            ::close(jobPipe[0]);
            pid_ = job;
        }
    }
    ~RovikOnTerminal() {
        // Still running: the launcher has not been waited for, nor reaped here. A job is
        // there while its launcher waits for it.
        if (launcher_ > 0 && !exited_ && ::waitpid(launcher_, nullptr, WNOHANG) == 0) {
            if (pid_ > 0 && pid_ != launcher_)
                ::kill(pid_, SIGKILL);
            ::kill(launcher_, SIGKILL);
            ::waitpid(launcher_, nullptr, 0);
        }
        if (terminal_ >= 0)
            ::close(terminal_);
    }
    RovikOnTerminal(const RovikOnTerminal&) = delete;
    RovikOnTerminal& operator=(const RovikOnTerminal&) = delete;

    bool Started() const { return pid_ > 0; }

    // Waits until rovik is stopped (job control), as /proc shows its state.
    bool WaitUntilStopped() const {
        const auto end = Clock::now() + kDeadline;
        while (ProcessState() != 'T') {
            if (Clock::now() > end) {
                PrintWhereItWaits();
                return false;
            }
            ::poll(nullptr, 0, 1);
        }
        return true;
    }

    // Reads until the output holds `text` (after what earlier waits found), or the terminal
    // closes, or the deadline passes. Carriage returns are dropped.
    bool WaitFor(const std::string& text) {
        const auto end = Clock::now() + kDeadline;
        while (output_.find(text, seen_) == std::string::npos) {
            if (!ReadSome(end)) {
                PrintWhereItWaits();
                return false;
            }
        }
        seen_ = output_.find(text, seen_) + text.size();
        return true;
    }

    void Type(const std::string& text) {
        ASSERT_EQ(::write(terminal_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    void Signal(int signal) { ASSERT_EQ(::kill(pid_, signal), 0); }

    // Reads to the end of the output and waits for the exit status.
    int WaitForExit() {
        const auto end = Clock::now() + kDeadline;
        while (ReadSome(end)) {
        }
        int status = 0;
        while (::waitpid(launcher_, &status, WNOHANG) == 0) {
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

    // The terminal's modes before rovik started, and now.
    std::string ModesBefore() const { return Modes(before_); }
    std::string ModesNow() const {
        termios modes{};
        return ::tcgetattr(terminal_, &modes) == 0 ? Modes(modes) : "(unreadable)";
    }

  private:
    // In the child that leads the session: starts rovik as a job and waits for it, as a shell
    // does, handing its process id to the test; ends as rovik ends.
    [[noreturn]] static void RunAsAJob(const std::string& rovik, std::vector<char*>& argv,
                                       int jobPipe) {
        const pid_t job = ::fork();
        if (job == 0) {
            // The group and the terminal are set here and in the parent, whichever runs first;
            // a group that does not have the terminal yet would be stopped by setting it.
            ::setpgid(0, 0);
            ::signal(SIGTTOU, SIG_IGN);
            ::tcsetpgrp(STDIN_FILENO, ::getpid());
            ::signal(SIGTTOU, SIG_DFL);
            ::execv(rovik.c_str(), argv.data());
            std::_Exit(127);
        }
        ::setpgid(job, job);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(STDIN_FILENO, job);
        if (::write(jobPipe, &job, sizeof(job)) != sizeof(job))
            std::_Exit(126);
        int status = 0;
        while (::waitpid(job, &status, 0) < 0) {
            if (errno != EINTR)
                std::_Exit(125);
        }
        std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }

    // The state letter of /proc/PID/stat: R, S, T (stopped), ...; '?' when it cannot be read.
    char ProcessState() const {
        std::FILE* file = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
        if (file == nullptr)
            return '?';
        char text[512] = {};
        const std::size_t count = std::fread(text, 1, sizeof(text) - 1, file);
        std::fclose(file);
        // The command's name, in parentheses, may hold any character: the state follows the
        // last ')'.
        const char* close = std::strrchr(text, ')');
        return close != nullptr && close + 2 < text + count ? close[2] : '?';
    }

    // With ROVIKIF_HANG_BACKTRACE set, a program that does not end shows where it waits:
    // its threads' stacks, its signal state and its terminal's modes.
    void PrintWhereItWaits() const {
        if (std::getenv("ROVIKIF_HANG_BACKTRACE") == nullptr || exited_)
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
    pid_t launcher_ = -1; // the process the test started and waits for
    pid_t pid_ = -1;      // rovik: the launcher itself, or its job
    bool exited_ = false;
    termios before_{};
    std::string output_;
    std::string::size_type seen_ = 0;
};

constexpr char kReleased[] = "> ReleaseSystem (system 1, at the end)\n  result 1\n";
// A run the simulator takes hours for: only an interrupt ends it.
constexpr char kLongRun[] = "run cycles=100000000000\n";
// What a Ctrl-C at the prompt leaves: the line dropped, a fresh prompt.
constexpr char kFreshPrompt[] = "^C\nrovik> ";

void ExpectQuitAndReleased(RovikOnTerminal& rovik) {
    rovik.Type("quit\n");
    EXPECT_EQ(rovik.WaitForExit(), 0) << rovik.Output();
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
    ExpectQuitAndReleased(rovik);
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

// ---- Tab completion -------------------------------------------------------------------------

// A line typed in pieces, each followed by Tab: after each the editor writes what Tab added
// (after a bell and a move back along the line) or lists the candidates; the line so
// completed runs as entered.
struct TabCompletion {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> pieces; // typed, then seen
    const char* rest;                                                     // typed before Enter
    const char* answer;
};

void PrintTo(const TabCompletion& completion, std::ostream* out) {
    *out << completion.name;
}

const TabCompletion kTabCompletions[] = {
    {"OperationThenArgumentThenValue",
     {{"ReadC\t", {"ounterValue "}}, {"co\t", {"unter="}}, {"ins\t", {"tructions "}}},
     "",
     "  result 0, value 0\n"},
    {"ValueNameWithArgumentsGiven",
     {{"ProgramRovik job=1 kind=w\t", {"atch "}}, {"acc\t", {"ess="}}, {"wr\t", {"ite "}}},
     "address=0x1040",
     "  result 0, unit 2\n"},
    {"FlagValue", {{"HasPreciseBP d\t", {"ata="}}, {"y\t", {"es "}}}, "", "  result 0, false\n"},
    // A second Tab lists the candidates when the first cannot complete the word.
    {"CandidatesListed",
     {{"ProgramRovikIn\t\t",
       {"\nProgramRovikInDetectMode  ProgramRovikInTestMode", "rovik> ProgramRovikIn"}}},
     "TestMode job=1 kind=break",
     "  result 0\n"},
    {"OperationAfterHelp",
     {{"help GetCurr\t", {"entState "}}},
     "",
     "GetCurrentState: A value of the unit's state.\n  selector (required)\n"},
    // expect and a field the operation before it prints; the expect line holds, and the line
    // after it runs.
    {"ExpectAndAField",
     {{"clock\n", {"  result 0, cycles 0\n", "rovik> "}}, {"exp\t", {"ect "}}, {"cy\t", {"cles="}}},
     "0\nReadCounterValue counter=cycles",
     "  result 0, value 0\n"},
};

class PromptTabCompletion : public ::testing::TestWithParam<TabCompletion> {};

TEST_P(PromptTabCompletion, CompletesTheLineThatRuns) {
    const TabCompletion& completion = GetParam();
    RovikOnTerminal rovik;
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    for (const auto& [typed, seen] : completion.pieces) {
        rovik.Type(typed);
        for (const std::string& text : seen)
            ASSERT_TRUE(rovik.WaitFor(text)) << "after " << typed << ":\n" << rovik.Output();
    }
    rovik.Type(completion.rest + std::string("\n"));
    ASSERT_TRUE(rovik.WaitFor(completion.answer)) << rovik.Output();
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    ExpectQuitAndReleased(rovik);
}

// What the shell's completion of "rovik -c LINE" hears from rovik (rovik --complete, which
// rovik.bash-completion asks): the candidates for the last word of LINE, each the whole line
// completed, the lines EARLIER given by -c before it.
std::vector<std::string> ShellCandidates(const std::vector<std::string>& earlier,
                                         const std::string& line) {
    const rovikif_test::TempDirectory directory;
    const std::string answer = directory.Path() + "/answer";
    std::string command = "'" + rovikif_test::ProgramPath("rovik") + "' --complete";
    for (const std::string& text : earlier)
        command += " -c '" + text + "'";
    command += " -c '" + line + "' >'" + answer + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream lines(rovikif_test::ReadTextFile(answer));
    std::string kind;
    std::getline(lines, kind);
    EXPECT_EQ(kind, "words") << command;
    std::vector<std::string> candidates;
    for (std::string candidate; std::getline(lines, candidate);)
        candidates.push_back(candidate);
    return candidates;
}

// The shell completes a -c line's words as Tab at the prompt does, piece by piece: one
// candidate, the word the prompt completed; several, those the prompt lists.
TEST_P(PromptTabCompletion, ShellCompletionAnswersAsThePrompt) {
    const TabCompletion& completion = GetParam();
    std::vector<std::string> earlier; // lines entered
    std::string line;
    for (const auto& [typed, seen] : completion.pieces) {
        std::string piece = typed;
        const std::size_t enter = piece.find('\n');
        if (enter != std::string::npos) {
            earlier.push_back(line + piece.substr(0, enter));
            line.clear();
            piece = piece.substr(enter + 1);
        }
        piece.erase(piece.find_last_not_of('\t') + 1);
        if (piece.empty())
            continue;
        line += piece;
        const std::vector<std::string> candidates = ShellCandidates(earlier, line);
        if (seen.size() == 1 && seen[0].find('\n') == std::string::npos) {
            ASSERT_EQ(candidates, std::vector<std::string>{line + seen[0]}) << line;
            line = candidates[0];
            continue;
        }
        ASSERT_GE(candidates.size(), 2u) << line;
        for (std::string candidate : candidates) {
            candidate.erase(candidate.find_last_not_of(' ') + 1);
            EXPECT_NE(seen[0].find(candidate.substr(candidate.rfind(' ') + 1)), std::string::npos)
                << line << ": the prompt lists " << seen[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PromptOnTerminal, PromptTabCompletion,
                         ::testing::ValuesIn(kTabCompletions),
                         [](const ::testing::TestParamInfo<TabCompletion>& completion) {
                             return std::string(completion.param.name);
                         });

// ---- the terminal's modes on every way out ------------------------------------------------

// How a session ends, from the prompt on.
struct WayOut {
    const char* name;
    std::vector<std::string> arguments;
    void (*end)(RovikOnTerminal& rovik); // null: rovik ends by itself
    int status;
    bool releases;
};

struct StartingModes {
    const char* name;
    void (*adjust)(termios& modes);
};

const WayOut kWaysOut[] = {
    {"Quit", {}, [](RovikOnTerminal& rovik) { rovik.Type("quit\n"); }, 0, true},
    {"EndOfInput", {}, [](RovikOnTerminal& rovik) { rovik.Type("\x04"); }, 0, true},
    {"InterruptThenEndOfInput",
     {},
     [](RovikOnTerminal& rovik) {
         rovik.Type("\x03");
         ASSERT_TRUE(rovik.WaitFor(kFreshPrompt)) << rovik.Output();
         rovik.Type("\x04");
     },
     0,
     true},
    {"InterruptedRunThenQuit",
     {},
     [](RovikOnTerminal& rovik) {
         rovik.Type(kLongRun);
         ASSERT_TRUE(rovik.WaitFor(kLongRun)) << rovik.Output();
         rovik.Type("\x03");
         ASSERT_TRUE(rovik.WaitFor("interrupted after ")) << rovik.Output();
         ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
         rovik.Type("quit\n");
     },
     0,
     true},
    {"Terminate", {}, [](RovikOnTerminal& rovik) { rovik.Signal(SIGTERM); }, 143, true},
    {"HangUp", {}, [](RovikOnTerminal& rovik) { rovik.Signal(SIGHUP); }, 129, true},
    {"TerminateDuringARun",
     {},
     [](RovikOnTerminal& rovik) {
         rovik.Type(kLongRun);
         ASSERT_TRUE(rovik.WaitFor(kLongRun)) << rovik.Output();
         rovik.Signal(SIGTERM);
     },
     143,
     true},
    {"SystemNotCreated", {"--module", "/nonexistent/module.dll"}, nullptr, 1, false},
};

const StartingModes kStartingModes[] = {
    {"Default", nullptr},
    // Modes a user may have set: they come back as they were, not as a default.
    {"UserSettings",
     [](termios& modes) {
         modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
         modes.c_iflag |= IUTF8;
         modes.c_cc[VERASE] = 0x08;
         modes.c_cc[VWERASE] = 0x17;
     }},
};

class TerminalModesOnExit : public ::testing::TestWithParam<std::tuple<WayOut, StartingModes>> {};

TEST_P(TerminalModesOnExit, AreTheModesBefore) {
    const WayOut& way = std::get<0>(GetParam());
    const StartingModes& start = std::get<1>(GetParam());
    RovikOnTerminal rovik(way.arguments, start.adjust);
    ASSERT_TRUE(rovik.Started());
    if (way.end != nullptr) {
        ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
        way.end(rovik);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_EQ(rovik.WaitForExit(), way.status) << rovik.Output();
    EXPECT_EQ(rovik.ModesNow(), rovik.ModesBefore()) << rovik.Output();
    if (way.releases) {
        EXPECT_NE(rovik.Output().find(kReleased), std::string::npos) << rovik.Output();
    }
}

INSTANTIATE_TEST_SUITE_P(
    PromptOnTerminal, TerminalModesOnExit,
    ::testing::Combine(::testing::ValuesIn(kWaysOut), ::testing::ValuesIn(kStartingModes)),
    [](const ::testing::TestParamInfo<std::tuple<WayOut, StartingModes>>& test) {
        return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
    });

// Without echo the editor does not edit and the terminal keeps its line mode; its modes
// come back all the same.
TEST(PromptOnTerminal, ModesWithoutEchoComeBack) {
    RovikOnTerminal rovik({},
                          [](termios& modes) { modes.c_lflag &= ~static_cast<tcflag_t>(ECHO); });
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik: type \"help\"")) << rovik.Output();
    EXPECT_TRUE(rovik.InLineMode());
    ExpectQuitAndReleased(rovik);
    EXPECT_EQ(rovik.ModesNow(), rovik.ModesBefore()) << rovik.Output();
}

// ---- job control ------------------------------------------------------------------------------

// Ctrl-Z stops rovik as a job, at the prompt or in a run, at a terminal that echoes (libedit's
// line) or not (the terminal's own): the terminal has its modes back while rovik is stopped.
// SIGCONT (the shell's fg) continues it with the line as it was: the prompt and the line drawn
// again where it waits for a line, Tab completing and Enter running what is typed then.
struct JobStop {
    const char* name;
    const char* typed;   // before Ctrl-Z, seen echoed
    const char* redrawn; // seen after SIGCONT (null: nothing is drawn, a run goes on)
    std::vector<std::pair<std::string, std::string>> after; // typed, then seen
    bool echo = true;
};

void PrintTo(const JobStop& stop, std::ostream* out) {
    *out << stop.name;
}

const JobStop kJobStops[] = {
    {"HalfTypedLine",
     "ReadC",
     "rovik> ReadC",
     {{"\t", "ounterValue "}, {"counter=cycles\n", "  result 0, value 0\n"}}},
    {"EmptyLine",
     "",
     "rovik> ",
     {{"Rea\t", "d"}, {"CounterValue counter=cycles\n", "  result 0, value 0\n"}}},
    {"DuringARun",
     kLongRun,
     nullptr,
     {{"\x03", " cycles\nrovik> "},
      {"GetCurr\t", "entState "},
      {"selector=run-\t", "state "},
      {"\n", "  result 2, running\n"}}},
    {"WithoutEcho", "", "rovik> ", {{"clock\n", "  result 0, cycles 0\n"}}, false},
};

class JobStoppedAndContinued : public ::testing::TestWithParam<JobStop> {};

TEST_P(JobStoppedAndContinued, TakesItsLineBack) {
    const JobStop& stop = GetParam();
    RovikOnTerminal rovik(
        {},
        [&](termios& modes) {
            if (!stop.echo)
                modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        },
        Start::kJob);
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type(stop.typed);
    ASSERT_TRUE(rovik.WaitFor(stop.typed)) << rovik.Output();
    rovik.Type("\x1a"); // Ctrl-Z
    ASSERT_TRUE(rovik.WaitUntilStopped()) << rovik.Output();
    EXPECT_EQ(rovik.ModesNow(), rovik.ModesBefore()) << rovik.Output();
    rovik.Signal(SIGCONT);
    if (stop.redrawn != nullptr) {
        ASSERT_TRUE(rovik.WaitFor(stop.redrawn)) << rovik.Output();
    }
    for (const auto& [typed, seen] : stop.after) {
        rovik.Type(typed);
        ASSERT_TRUE(rovik.WaitFor(seen)) << "after " << typed << ":\n" << rovik.Output();
    }
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    ExpectQuitAndReleased(rovik);
    EXPECT_EQ(rovik.ModesNow(), rovik.ModesBefore()) << rovik.Output();
}

INSTANTIATE_TEST_SUITE_P(PromptOnTerminal, JobStoppedAndContinued, ::testing::ValuesIn(kJobStops),
                         [](const ::testing::TestParamInfo<JobStop>& stop) {
                             return std::string(stop.param.name);
                         });

// ---- a request to end at the prompt ----------------------------------------------------------

// SIGTERM or SIGHUP while the prompt waits, with a line half typed or none, at a terminal that
// echoes (libedit's line) and one that does not (the terminal's own line): the message that
// follows starts a line of its own.
struct EndAtThePrompt {
    const char* name;
    const char* typed;
    int signal;
    bool echo;
    const char* seen; // from the prompt on
};

void PrintTo(const EndAtThePrompt& end, std::ostream* out) {
    *out << end.name;
}

const EndAtThePrompt kEndsAtThePrompt[] = {
    {"TerminateAfterAHalfTypedLine", "Rea", SIGTERM, true,
     "rovik> Rea\nrovik: ended by signal 15\n"},
    {"HangUpAfterAHalfTypedLine", "ProgramRovik job=1", SIGHUP, true,
     "rovik> ProgramRovik job=1\nrovik: ended by signal 1\n"},
    {"TerminateOnAnEmptyLine", "", SIGTERM, true, "rovik> \nrovik: ended by signal 15\n"},
    {"TerminateWithoutEcho", "Rea", SIGTERM, false, "rovik> \nrovik: ended by signal 15\n"},
};

class EndWhileThePromptWaits : public ::testing::TestWithParam<EndAtThePrompt> {};

TEST_P(EndWhileThePromptWaits, MessageStartsALineOfItsOwn) {
    const EndAtThePrompt& end = GetParam();
    RovikOnTerminal rovik({}, [&](termios& modes) {
        if (!end.echo)
            modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    });
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik: type \"help\"")) << rovik.Output();
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type(end.typed);
    if (end.echo) {
        ASSERT_TRUE(rovik.WaitFor(end.typed)) << rovik.Output();
    }
    rovik.Signal(end.signal);
    EXPECT_EQ(rovik.WaitForExit(), 128 + end.signal) << rovik.Output();
    EXPECT_NE(rovik.Output().find(std::string(end.seen) + kReleased), std::string::npos)
        << rovik.Output();
}

INSTANTIATE_TEST_SUITE_P(PromptOnTerminal, EndWhileThePromptWaits,
                         ::testing::ValuesIn(kEndsAtThePrompt),
                         [](const ::testing::TestParamInfo<EndAtThePrompt>& end) {
                             return std::string(end.param.name);
                         });

// ---- Ctrl-C ---------------------------------------------------------------------------------

TEST(PromptOnTerminal, InterruptOnAnEmptyLineGivesAFreshPrompt) {
    RovikOnTerminal rovik;
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type("\x03"); // Ctrl-C
    ASSERT_TRUE(rovik.WaitFor(kFreshPrompt)) << rovik.Output();
    ExpectQuitAndReleased(rovik);
    EXPECT_EQ(rovik.Output().find("rovik: interrupted"), std::string::npos) << rovik.Output();
}

TEST(PromptOnTerminal, InterruptWhileALineIsTypedDropsTheLine) {
    RovikOnTerminal rovik;
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type("ReserveEmuPin pin=0");
    ASSERT_TRUE(rovik.WaitFor("ReserveEmuPin pin=0")) << rovik.Output();
    rovik.Type("\x03");
    ASSERT_TRUE(rovik.WaitFor(kFreshPrompt)) << rovik.Output();
    // The dropped line reserved nothing, and what is typed next is a line of its own.
    rovik.Type("GetCurrentState selector=pins\n");
    ASSERT_TRUE(rovik.WaitFor("result 0, 0x0\n")) << rovik.Output();
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    ExpectQuitAndReleased(rovik);
}

// A run of hours stops on Ctrl-C, says where the target is, and the session goes on with
// the target as the run left it: running, its timers where they got to.
TEST(PromptOnTerminal, InterruptStopsALongRunAndThePromptGoesOn) {
    RovikOnTerminal rovik;
    ASSERT_TRUE(rovik.Started());
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type(kLongRun);
    ASSERT_TRUE(rovik.WaitFor(kLongRun)) << rovik.Output();
    rovik.Type("\x03");
    ASSERT_TRUE(rovik.WaitFor("  result 2, running, interrupted after ")) << rovik.Output();
    ASSERT_TRUE(rovik.WaitFor(" cycles\nrovik> ")) << rovik.Output();
    rovik.Type("GetCurrentState selector=run-state\n");
    ASSERT_TRUE(rovik.WaitFor("  result 2, running\n")) << rovik.Output();
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    rovik.Type("halt\n");
    ASSERT_TRUE(rovik.WaitFor("  result 1, halted\n")) << rovik.Output();
    ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
    ExpectQuitAndReleased(rovik);
    EXPECT_EQ(rovik.Output().find("rovik: interrupted"), std::string::npos) << rovik.Output();
}

// Ctrl-C pressed at a spread of moments from the first line of output on: while the
// system is created, as the line editor starts, as the prompt is written and while the
// read waits. Whatever the moment, the prompt takes it and goes on. The terminal discards
// the output not yet read at each Ctrl-C (the line editor's modes keep that on), but not
// what rovik writes after it has seen the Ctrl-C: the fresh prompt. After several quick
// presses rovik may still be seeing one when a key typed next arrives, so those sessions
// end by a request to end, which no interrupt undoes.
struct InterruptMoments {
    const char* name;
    int presses;
};

class InterruptAtAnyMoment : public ::testing::TestWithParam<InterruptMoments> {};

TEST_P(InterruptAtAnyMoment, GivesAFreshPrompt) {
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
        ASSERT_TRUE(rovik.WaitFor(kFreshPrompt)) << rovik.Output();
        if (presses == 1) {
            ExpectQuitAndReleased(rovik);
        } else {
            rovik.Signal(SIGTERM);
            EXPECT_EQ(rovik.WaitForExit(), 143) << rovik.Output();
        }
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

// Ctrl-C at a spread of moments after a long run's line is entered: before the run starts
// and while it runs. Whatever the moment, the run stops and the prompt comes back.
TEST(PromptOnTerminal, InterruptAtAnyMomentOfARunStopsIt) {
    constexpr int kLastDelayMicroseconds = 8000;
    constexpr int kStepMicroseconds = 500;
    for (int delay = 0; delay <= kLastDelayMicroseconds; delay += kStepMicroseconds) {
        SCOPED_TRACE("Ctrl-C " + std::to_string(delay) + " us after the line");
        RovikOnTerminal rovik;
        ASSERT_TRUE(rovik.Started());
        ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
        rovik.Type(kLongRun);
        ASSERT_TRUE(rovik.WaitFor(kLongRun)) << rovik.Output();
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        rovik.Type("\x03");
        ASSERT_TRUE(rovik.WaitFor("interrupted after ")) << rovik.Output();
        ASSERT_TRUE(rovik.WaitFor("rovik> ")) << rovik.Output();
        ExpectQuitAndReleased(rovik);
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace
