// The standard streams, the terminal test and modes, the reads of standard input, the
// interrupt and the requests to end of the host tools.
//
// The signals reach a waiting read through a pipe the signal handler writes to (a
// self-pipe): the read waits for standard input and for the pipe together, so a signal
// that comes just before the wait starts still ends it. A flag alone, tested before a
// blocking read, would miss that moment and leave the read blocked.
#include "../console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>

namespace VEKO_KALM {
namespace platform {

namespace {

volatile sig_atomic_t interrupted = 0;
volatile sig_atomic_t endStatus = 0; // 128 + the first signal that asked to end
int signalPipe[2] = {-1, -1};

termios savedModes{};
int savedOutput = -1;            // standard output while SendStandardOutputToError holds it
bool outputFailedBefore = false; // whether a write to it had failed before then
bool modesSaved = false;

void OnSignal(int signal) {
    const int savedErrno = errno;
    if (signal == SIGINT)
        interrupted = 1;
    else if (endStatus == 0)
        endStatus = 128 + signal;
    const char byte = 1;
    // Non-blocking: once the pipe holds a byte, more bytes add nothing.
    if (::write(signalPipe[1], &byte, 1) < 0) {
    }
    errno = savedErrno;
}

void DrainSignalPipe() {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof(bytes)) > 0) {
    }
}

} // namespace

void PrepareStandardStreams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Read-only: reading gives end of input, writing fails as on the closed descriptor.
        const int standIn = ::open("/dev/null", O_RDONLY);
        if (standIn >= 0 && standIn != descriptor) {
            ::dup2(standIn, descriptor);
            ::close(standIn);
        }
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

bool SendStandardOutputToError() {
    if (savedOutput >= 0)
        return true;
    std::fflush(stdout);
    const int saved = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0)
        return false;
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        ::close(saved);
        return false;
    }
    savedOutput = saved;
    outputFailedBefore = std::ferror(stdout) != 0;
    return true;
}

void RestoreStandardOutput() {
    if (savedOutput < 0)
        return;
    std::fflush(stdout);
    ::dup2(savedOutput, STDOUT_FILENO);
    // A write that failed meanwhile failed on standard error, not on standard output.
    if (!outputFailedBefore)
        std::clearerr(stdout);
    ::close(savedOutput);
    savedOutput = -1;
}

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

void SaveTerminalModes() {
    modesSaved = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &savedModes) == 0;
}

void RestoreTerminalModes() {
    if (modesSaved)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
}

void TakeTerminalOutOfLineMode() {
    termios modes{};
    // A line editor edits only when it also writes to the terminal and the terminal echoes;
    // otherwise it reads the lines the terminal's line mode gives.
    if (::isatty(STDOUT_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &modes) != 0 ||
        (modes.c_lflag & ICANON) == 0 || (modes.c_lflag & ECHO) == 0)
        return;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

void CatchInterrupt() {
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signalPipe[0] = signalPipe[1] = -1;
    // ThreadSanitizer's runtime makes a thread's signal state on its first use, and a
    // signal that comes while the thread itself is making it is recorded in a second one
    // that is then dropped: the handler never runs. libedit's first setjmp made it, as
    // the line editor started. A kill with signal 0 (which sends nothing) makes it here,
    // before any signal is caught; elsewhere the call does nothing.
    ::kill(::getpid(), 0);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The pipe ends the wait for input; other calls, the writes of output among them, go on.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction former = {};
        if (::sigaction(signal, nullptr, &former) == 0 && former.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

bool Interrupted() {
    return interrupted != 0;
}

void ClearInterrupt() {
    // The flag first: a signal between the two leaves the flag set, and the reads test it.
    interrupted = 0;
    if (signalPipe[0] >= 0)
        DrainSignalPipe();
}

int EndRequested() {
    return endStatus;
}

bool StopRequested() {
    return interrupted != 0 || endStatus != 0;
}

InputRead ReadStandardInput(char* buffer, std::size_t capacity, std::size_t& count) {
    count = 0;
    for (;;) {
        if (StopRequested())
            return InputRead::kInterrupted;
        pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return InputRead::kEnd;
        }
        if (ready[1].revents != 0) {
            if (StopRequested())
                return InputRead::kInterrupted;
            DrainSignalPipe(); // a byte of an interrupt cleared since
            continue;
        }
        if (ready[0].revents == 0)
            continue;
        const ssize_t got = ::read(STDIN_FILENO, buffer, capacity);
        if (got > 0) {
            count = static_cast<std::size_t>(got);
            return InputRead::kRead;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return InputRead::kEnd;
    }
}

} // namespace platform
} // namespace VEKO_KALM
