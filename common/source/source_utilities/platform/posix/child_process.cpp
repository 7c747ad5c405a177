// A child process on POSIX: posix_spawn with its standard output on a pipe, poll for the
// time limit, waitpid for its ending.
#include "../child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace VEKO_KALM {
namespace platform {

struct ChildProcess::State {
    pid_t pid = -1;
    int output = -1; // the pipe's reading end
    std::string pending;
    bool ended = false; // the pipe gave its end
    bool waited = false;
    ChildEnding ending;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    if (state_->pid > 0 && !state_->waited) {
        Kill();
        Wait();
    }
    if (state_->output >= 0)
        ::close(state_->output);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         std::string& failure) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        failure = std::strerror(errno);
        return false;
    }
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (error != 0) {
        ::close(pipe[0]);
        failure = std::strerror(error);
        return false;
    }
    state_->pid = pid;
    state_->output = pipe[0];
    return true;
}

ChildProcess::Read ChildProcess::ReadLine(std::string& line, int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const bool ended = state_->ended || state_->output < 0;
        if (TakeLine(state_->pending, ended, line))
            return Read::kLine;
        if (ended)
            return Read::kEnd;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return Read::kTimeout;
        pollfd ready{state_->output, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            return Read::kTimeout;
        char buffer[4096];
        const ssize_t got = ::read(state_->output, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            state_->ended = true;
        else
            state_->pending.append(buffer, static_cast<std::size_t>(got));
    }
}

void ChildProcess::Kill() {
    if (state_->pid > 0 && !state_->waited)
        ::kill(state_->pid, SIGKILL);
}

ChildEnding ChildProcess::Wait() {
    if (state_->waited || state_->pid <= 0)
        return state_->ending;
    int status = 0;
    while (::waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    state_->waited = true;
    ChildEnding& ending = state_->ending;
    if (WIFSIGNALED(status)) {
        ending.abnormal = true;
        ending.code = static_cast<std::uint32_t>(WTERMSIG(status));
        const char* name = ::strsignal(WTERMSIG(status));
        ending.text = "signal " + std::to_string(ending.code) +
                      (name != nullptr ? std::string(" (") + name + ")" : std::string());
    } else {
        ending.code = static_cast<std::uint32_t>(WEXITSTATUS(status));
        ending.text = "exit status " + std::to_string(ending.code);
    }
    return ending;
}

} // namespace platform
} // namespace VEKO_KALM
