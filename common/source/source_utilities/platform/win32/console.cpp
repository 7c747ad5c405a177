// The standard streams, the console test and modes, the reads of standard input and the
// interrupt of the host tools. Windows sends no request to end that a tool could answer
// (a closed console ends the process when its handler returns), so none is recorded.
//
// Ctrl-C runs the console-control handler on a thread of its own. It records the interrupt,
// then, unless standard input is the console, cancels the read of standard input that the
// reading thread has under way: the reader marks its read under a lock and checks the
// record there, and the handler retries while the reader is marked but has not yet entered
// the system call, so neither an interrupt just before the read nor one during it is
// missed. A read of the console ends by itself on Ctrl-C, with nothing read; cancelling it
// as well would gain nothing, and under Wine it leaves the console's later reads waiting
// for ever.
//
// Wine's console does not end its read on Ctrl-C: the line typed so far and what is typed
// after the Ctrl-C would come back as one line when Enter is pressed. There the handler ends
// the read itself: while the reader is marked, it writes a DEL and an Enter into the
// console's input, after what was typed before the Ctrl-C. The line that comes back ending
// in DEL is the one the Ctrl-C was pressed on, and is answered as interrupted; every other
// line was entered before the Ctrl-C and is read as it is.
#include "../console.h"

#include <windows.h>

#include <io.h>
#include <stdio.h>

#include <climits>
#include <cstdio>

namespace VEKO_KALM {
namespace platform {

namespace {

int savedOutput = -1;            // standard output while SendStandardOutputToError holds it
bool outputFailedBefore = false; // whether a write to it had failed before then
HANDLE savedOutputHandle = nullptr;
HANDLE interruptEvent = nullptr; // manual reset, set by the first interrupt
SRWLOCK readLock = SRWLOCK_INIT;
HANDLE readingThread = nullptr; // the thread in ReadStandardInput's read, under readLock

DWORD savedMode = 0; // the console input mode SaveTerminalModes found
bool modeSaved = false;

// The character that ends the console's line a Ctrl-C was pressed on, before its Enter:
// nothing a user types at the prompt, and a terminal shows nothing for it.
constexpr char kInterruptedLineMark = '\x7f';
// Whether the console's read goes on after a Ctrl-C, as Wine's does (told by its ntdll's
// export, wine_get_version), rather than ending with nothing read.
bool consoleReadOutlivesInterrupt = false;

bool StandardInputIsConsole() {
    return ::_isatty(::_fileno(stdin)) != 0;
}

bool InterruptSet() {
    return interruptEvent != nullptr && ::WaitForSingleObject(interruptEvent, 0) == WAIT_OBJECT_0;
}

void CancelTheRead() {
    // Gives up after about a second, where the system cannot cancel the read at all.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        ::AcquireSRWLockExclusive(&readLock);
        const bool reading = readingThread != nullptr;
        const bool cancelled = reading && ::CancelSynchronousIo(readingThread) != 0;
        const bool notYetInTheCall = reading && !cancelled && ::GetLastError() == ERROR_NOT_FOUND;
        ::ReleaseSRWLockExclusive(&readLock);
        if (!notYetInTheCall)
            return;
        ::Sleep(1);
    }
}

// A key pressed and let go: two records.
void KeyStroke(INPUT_RECORD* record, wchar_t character, WORD key) {
    *record = INPUT_RECORD{};
    record->EventType = KEY_EVENT;
    record->Event.KeyEvent.bKeyDown = TRUE;
    record->Event.KeyEvent.wRepeatCount = 1;
    record->Event.KeyEvent.wVirtualKeyCode = key;
    record->Event.KeyEvent.uChar.UnicodeChar = character;
    record[1] = record[0];
    record[1].Event.KeyEvent.bKeyDown = FALSE;
}

// Ends the console read under way with the mark, as if DEL and Enter were typed.
void EndTheConsoleRead() {
    ::AcquireSRWLockExclusive(&readLock);
    if (readingThread != nullptr) {
        INPUT_RECORD keys[4];
        KeyStroke(keys, static_cast<wchar_t>(kInterruptedLineMark), 0);
        KeyStroke(keys + 2, L'\r', VK_RETURN);
        DWORD written = 0;
        ::WriteConsoleInputW(::GetStdHandle(STD_INPUT_HANDLE), keys, 4, &written);
    }
    ::ReleaseSRWLockExclusive(&readLock);
}

// Whether the console read that returned these bytes ended on the mark: "...DEL\r\n", or
// "...DEL\n" in the runtime's text mode.
bool EndsOnTheMark(const char* bytes, int count) {
    int end = count;
    if (end > 0 && bytes[end - 1] == '\n')
        --end;
    if (end > 0 && bytes[end - 1] == '\r')
        --end;
    return end > 0 && end < count && bytes[end - 1] == kInterruptedLineMark;
}

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    ::SetEvent(interruptEvent);
    if (!StandardInputIsConsole())
        CancelTheRead();
    else if (consoleReadOutlivesInterrupt)
        EndTheConsoleRead();
    return TRUE;
}

} // namespace

void PrepareStandardStreams() {}

bool SendStandardOutputToError() {
    if (savedOutput >= 0)
        return true;
    std::fflush(stdout);
    const int saved = ::_dup(::_fileno(stdout));
    if (saved < 0)
        return false;
    if (::_dup2(::_fileno(stderr), ::_fileno(stdout)) != 0) {
        ::_close(saved);
        return false;
    }
    savedOutput = saved;
    outputFailedBefore = std::ferror(stdout) != 0;
    savedOutputHandle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, ::GetStdHandle(STD_ERROR_HANDLE));
    return true;
}

void RestoreStandardOutput() {
    if (savedOutput < 0)
        return;
    std::fflush(stdout);
    ::_dup2(savedOutput, ::_fileno(stdout));
    // A write that failed meanwhile failed on standard error, not on standard output.
    if (!outputFailedBefore)
        std::clearerr(stdout);
    ::_close(savedOutput);
    savedOutput = -1;
    ::SetStdHandle(STD_OUTPUT_HANDLE, savedOutputHandle);
}

bool StandardInputIsTerminal() {
    return ::_isatty(::_fileno(stdin)) != 0;
}

void SaveTerminalModes() {
    modeSaved = StandardInputIsTerminal() &&
                ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &savedMode) != 0;
}

void RestoreTerminalModes() {
    if (modeSaved)
        ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), savedMode);
}

void TakeTerminalOutOfLineMode() {}

void KeepTerminalModesAcrossStops() {}

void CatchInterrupt() {
    if (interruptEvent == nullptr)
        interruptEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    consoleReadOutlivesInterrupt =
        ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool Interrupted() {
    return InterruptSet();
}

void ClearInterrupt() {
    if (interruptEvent != nullptr)
        ::ResetEvent(interruptEvent);
}

int EndRequested() {
    return 0;
}

bool StopRequested() {
    return InterruptSet();
}

InputRead ReadStandardInput(char* buffer, std::size_t capacity, std::size_t& count) {
    count = 0;
    HANDLE self = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                           &self, 0, FALSE, DUPLICATE_SAME_ACCESS))
        self = nullptr;
    ::AcquireSRWLockExclusive(&readLock);
    const bool before = InterruptSet();
    readingThread = before ? nullptr : self;
    ::ReleaseSRWLockExclusive(&readLock);
    int got = 0;
    if (!before)
        got = ::_read(::_fileno(stdin), buffer,
                      static_cast<unsigned>(capacity < INT_MAX ? capacity : INT_MAX));
    ::AcquireSRWLockExclusive(&readLock);
    readingThread = nullptr;
    ::ReleaseSRWLockExclusive(&readLock);
    if (self != nullptr)
        ::CloseHandle(self);
    if (before)
        return InputRead::kInterrupted;
    const bool console = StandardInputIsTerminal();
    if (console && got > 0) {
        // The line a Ctrl-C was pressed on; any other was entered before the Ctrl-C, and the
        // interrupt is for what it starts.
        if (EndsOnTheMark(buffer, got))
            return InputRead::kInterrupted;
        count = static_cast<std::size_t>(got);
        return InputRead::kRead;
    }
    if (InterruptSet())
        return InputRead::kInterrupted;
    // A console read that Ctrl-C cancels returns nothing, possibly before the handler's
    // thread has recorded the interrupt.
    if (got <= 0 && console && interruptEvent != nullptr &&
        ::WaitForSingleObject(interruptEvent, 500) == WAIT_OBJECT_0)
        return InputRead::kInterrupted;
    if (got <= 0)
        return InputRead::kEnd;
    count = static_cast<std::size_t>(got);
    return InputRead::kRead;
}

} // namespace platform
} // namespace VEKO_KALM
