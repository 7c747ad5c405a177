// A child process on Windows: CreateProcess with its standard output on an anonymous pipe,
// polled with PeekNamedPipe for the time limit.
#include "../child_process.h"

#include <windows.h>

#include <chrono>
#include <cstdio>

namespace VEKO_KALM {
namespace platform {

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& argument) {
    // An empty argument is quoted too, since bare it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special to the parser only before a quote. There each is doubled and one
        // more escapes the quote: one backslash and a quote become three backslashes and a quote.
        // Before any other character the run is copied as it stands.
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // A run at the end stands before the closing quote, so it is doubled; otherwise its last
    // backslash would escape that quote and the argument would run on into the next.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::string SystemWords(DWORD code) {
    char buffer[512] = {};
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, buffer, sizeof(buffer), nullptr);
    std::string words(buffer, length);
    // The system's messages end in a line break, which would split the caller's text.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    return words.empty() ? "error " + std::to_string(code) : words;
}

const char* ExceptionName(DWORD code) {
    switch (code) {
    case 0xC0000005:
        return "access violation";
    case 0xC00000FD:
        return "stack overflow";
    case 0xC0000409:
        return "fast fail";
    case 0xC000001D:
        return "illegal instruction";
    case 0xC0000094:
        return "integer division by zero";
    case 0xE06D7363:
        return "C++ exception";
    default:
        return "exception";
    }
}

} // namespace

// `pending` holds bytes read from the pipe but not yet handed out as lines. `ended` is set once
// the pipe gives no more, `waited` once the exit code is in `ending`.
struct ChildProcess::State {
    HANDLE process = nullptr;
    HANDLE output = nullptr;
    std::string pending;
    bool ended = false;
    bool waited = false;
    ChildEnding ending;
};

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

// A child not yet waited for is killed and then waited for, so it does not outlive its owner. The
// process handle is closed last because both calls use it.
ChildProcess::~ChildProcess() {
    if (state_->process != nullptr && !state_->waited) {
        Kill();
        Wait();
    }
    if (state_->process != nullptr)
        ::CloseHandle(state_->process);
    if (state_->output != nullptr)
        ::CloseHandle(state_->output);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         std::string& failure) {
    // TRUE makes both ends of the pipe inheritable. The child needs only the write end, so
    // inheritance is taken off the read end again below.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
        failure = SystemWords(::GetLastError());
        return false;
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string commandLine = Quoted(program);
    for (const std::string& argument : arguments)
        commandLine += " " + Quoted(argument);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    const BOOL created = ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr,
                                          TRUE, 0, nullptr, nullptr, &startup, &started);
    // The error is saved before CloseHandle can change it. The parent's copy of the write end must
    // go in either case: while it stayed open, the pipe would never report its end to ReadLine.
    const DWORD error = ::GetLastError();
    ::CloseHandle(writeEnd);
    if (!created) {
        ::CloseHandle(readEnd);
        failure = SystemWords(error);
        return false;
    }
    ::CloseHandle(started.hThread);
    state_->process = started.hProcess;
    state_->output = readEnd;
    return true;
}

ChildProcess::Read ChildProcess::ReadLine(std::string& line, int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // When the pipe ends, the loop comes round once more, so TakeLine sees what is left in
        // `pending` with `ended` true before kEnd is returned.
        const bool ended = state_->ended || state_->output == nullptr;
        if (TakeLine(state_->pending, ended, line))
            return Read::kLine;
        if (ended)
            return Read::kEnd;
        DWORD available = 0;
        // The peek fails once every write end is closed and the pipe is empty.
        if (!::PeekNamedPipe(state_->output, nullptr, 0, nullptr, &available, nullptr)) {
            state_->ended = true;
            continue;
        }
        // The deadline is checked only while the pipe is empty, so output already waiting is taken
        // even with a limit of 0.
        if (available == 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return Read::kTimeout;
            ::Sleep(2);
            continue;
        }
        char buffer[4096];
        DWORD got = 0;
        // Asking for no more than the peek found keeps ReadFile from blocking past the deadline.
        // With 10000 bytes waiting, this round takes 4096 and leaves 5904.
        const DWORD wanted = available < sizeof(buffer) ? available : sizeof(buffer);
        if (!::ReadFile(state_->output, buffer, wanted, &got, nullptr) || got == 0)
            state_->ended = true;
        else
            state_->pending.append(buffer, got);
    }
}

// The exit code given here is 1, so Wait describes a killed child as "exit status 1". After Wait
// the call does nothing.
void ChildProcess::Kill() {
    if (state_->process != nullptr && !state_->waited)
        ::TerminateProcess(state_->process, 1);
}

// The first call blocks without limit and keeps the ending; later calls return the same one.
// Without a started child it returns the default ending at once.
ChildEnding ChildProcess::Wait() {
    if (state_->waited || state_->process == nullptr)
        return state_->ending;
    ::WaitForSingleObject(state_->process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(state_->process, &code);
    state_->waited = true;
    ChildEnding& ending = state_->ending;
    ending.code = code;
    // Windows ends a process on an unhandled exception with the exception's code, and these lie in
    // this range: 0xC0000005 gives "exception 0xc0000005 (access violation)".
    if (code >= 0xC0000000u) {
        char text[64];
        std::snprintf(text, sizeof(text), "exception 0x%08lx (%s)",
                      static_cast<unsigned long>(code), ExceptionName(code));
        ending.abnormal = true;
        ending.text = text;
    } else {
        ending.text = "exit status " + std::to_string(code);
    }
    return ending;
}

} // namespace platform
} // namespace VEKO_KALM
