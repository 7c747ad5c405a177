// The running program's file, the terminal test and the interrupt of the host tools.
#include "../platform.h"

#include <signal.h>
#include <unistd.h>

#include <climits>

namespace VEKO_KALM {
namespace platform {

namespace {

void (*interruptHandler)() = nullptr;

void OnSignal(int) {
    if (interruptHandler != nullptr)
        interruptHandler();
}

} // namespace

std::string ProgramFilePath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

void OnInterrupt(void (*handler)()) {
    interruptHandler = handler;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked read returns
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace platform
} // namespace VEKO_KALM
