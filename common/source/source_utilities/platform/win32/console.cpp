// The running program's file, the console test and the interrupt of the host tools.
#include "../platform.h"

#include <windows.h>

#include <io.h>
#include <stdio.h>

namespace VEKO_KALM {
namespace platform {

namespace {

void (*interruptHandler)() = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (interruptHandler != nullptr)
        interruptHandler();
    return TRUE;
}

} // namespace

std::string ProgramFilePath() {
    char path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

bool StandardInputIsTerminal() {
    return ::_isatty(::_fileno(stdin)) != 0;
}

void OnInterrupt(void (*handler)()) {
    interruptHandler = handler;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

} // namespace platform
} // namespace VEKO_KALM
