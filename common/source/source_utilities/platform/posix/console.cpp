// The terminal test, the reads of standard input and the interrupt of the host tools.
//
// The interrupt reaches a waiting read through a pipe the signal handler writes to (a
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

namespace VEKO_KALM {
namespace platform {

namespace {

volatile sig_atomic_t interrupted = 0;
int interruptPipe[2] = {-1, -1};

void OnSignal(int) {
    const int savedErrno = errno;
    interrupted = 1;
    const char byte = 1;
    // Non-blocking: once the pipe holds a byte, more bytes add nothing.
    if (::write(interruptPipe[1], &byte, 1) < 0) {
    }
    errno = savedErrno;
}

} // namespace

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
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
    if (interruptPipe[0] < 0 && ::pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        interruptPipe[0] = interruptPipe[1] = -1;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The pipe ends the wait for input; other calls, the writes of output among them, go on.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() {
    return interrupted != 0;
}

InputRead ReadStandardInput(char* buffer, std::size_t capacity, std::size_t& count) {
    count = 0;
    for (;;) {
        if (interrupted)
            return InputRead::kInterrupted;
        // The pipe is never drained: after one interrupt every read returns at once.
        pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {interruptPipe[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return InputRead::kEnd;
        }
        if (ready[1].revents != 0)
            return InputRead::kInterrupted;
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
