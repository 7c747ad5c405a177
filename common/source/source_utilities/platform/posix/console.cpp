// The standard streams, the terminal test and modes, the reads of standard input, the
// interrupt and the requests to end of the host tools.
//
// The signals reach a waiting read through a pipe the signal handler writes to (a
// self-pipe): the read waits for standard input and for the pipe together, so a signal
// that comes just before the wait starts still ends it. A flag alone, tested before a
// blocking read, would miss that moment and leave the read blocked.
//
// A stop by job control (Ctrl-Z) is taken by a handler that gives the terminal its saved
// modes and then stops the program as the signal's default action does; the continuation's
// handler sets the modes of the stop again and tells the reads through the same pipe. Both
// use only calls that are safe in a signal handler (tcgetattr, tcsetattr, tcgetpgrp,
// sigaction, raise, pthread_sigmask, write).
#include "../console.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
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
volatile sig_atomic_t continued = 0; // continued after a stop since a read last told it
int signalPipe[2] = {-1, -1};
termios stoppedModes{};                   // the terminal's modes when the program stopped
volatile sig_atomic_t modesGivenBack = 0; // the saved modes are on the terminal since a stop

termios savedModes{};
int savedOutput = -1;            // standard output while SendStandardOutputToError holds it
bool outputFailedBefore = false; // whether a write to it had failed before then
bool modesSaved = false;

void WakeTheRead() {
    const char byte = 1;
    if (::write(signalPipe[1], &byte, 1) < 0) {
    }
}

void OnSignal(int signal) {
    const int savedErrno = errno;
    if (signal == SIGINT)
        interrupted = 1;
    else if (endStatus == 0)
        endStatus = 128 + signal;
    WakeTheRead();
    errno = savedErrno;
}

// Whether the program's process group has the terminal: one in the background that set its
// modes would be stopped for it (SIGTTOU).
bool HasTheTerminal() {
    return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// The modes of the stop back on the terminal, once the program has it.
void TakeTheModesOfTheStop() {
    if (modesGivenBack != 0 && HasTheTerminal()) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &stoppedModes);
        modesGivenBack = 0;
    }
}

void OnContinue(int) {
    const int savedErrno = errno;
    TakeTheModesOfTheStop();
    continued = 1;
    WakeTheRead();
    errno = savedErrno;
}

void OnStop(int signal) {
    const int savedErrno = errno;
    if (modesSaved && modesGivenBack == 0 && HasTheTerminal() &&
        ::tcgetattr(STDIN_FILENO, &stoppedModes) == 0 &&
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes) == 0)
        modesGivenBack = 1;
    // The signal once more with its default action, which stops the program as soon as the
    // handler unblocks it. The handler goes on when the program is continued (OnContinue has
    // run by then), or at once in an orphaned process group, which the system never stops.
    struct sigaction stop = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction mine = {};
    ::sigaction(signal, &stop, &mine);
    ::raise(signal);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    sigset_t before;
    ::pthread_sigmask(SIG_UNBLOCK, &unblocked, &before);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(signal, &mine, nullptr);
    TakeTheModesOfTheStop();
    continued = 1;
    WakeTheRead();
    errno = savedErrno;
}

void DrainSignalPipe() {
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof(bytes)) > 0) {
    }
}

void OpenSignalPipe() {
    // Non-blocking: once the pipe holds a byte, more bytes add nothing.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signalPipe[0] = signalPipe[1] = -1;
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

void KeepTerminalModesAcrossStops() {
    if (!modesSaved)
        return;
    OpenSignalPipe();
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction former = {};
    action.sa_handler = OnStop;
    if (::sigaction(SIGTSTP, nullptr, &former) == 0 && former.sa_handler != SIG_IGN)
        ::sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = OnContinue;
    ::sigaction(SIGCONT, &action, nullptr);
}

void CatchInterrupt() {
    OpenSignalPipe();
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
        if (continued != 0) {
            continued = 0;
            return InputRead::kContinued;
        }
        pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return InputRead::kEnd;
        }
        if (ready[1].revents != 0) {
            // Told above, or a byte of an interrupt cleared since.
            DrainSignalPipe();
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
