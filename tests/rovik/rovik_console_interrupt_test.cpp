// Ctrl-C from the console on Windows: rovik runs in the test's console with its standard
// streams as pipes, and the test raises the console's Ctrl-C (GenerateConsoleCtrlEvent)
// while a script or the piped prompt runs. Windows only.
#include "test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(60);

// The test itself lives through the Ctrl-C it raises.
BOOL WINAPI IgnoreControl(DWORD) {
    return TRUE;
}

struct ConsoleCase {
    const char* name;
    std::string arguments;              // "SCRIPT" stands for the script's path
    const char* input;                  // the script, or what the piped prompt reads (kept open)
    const char* interruptAfter;         // Ctrl-C once standard output holds this
    std::vector<std::string> expectOut; // in this order
};

constexpr char kLongRun[] = "ReserveEmuPin pin=0\nrun cycles=100000000000\nclock\n";
constexpr char kReleased[] = "> ReleaseSystem (system 1, at the end)\n  result 1\n";

const ConsoleCase kCases[] = {
    {"RunInterrupted",
     "run SCRIPT",
     kLongRun,
     "> run cycles=100000000000\n",
     {"  result 2, running, interrupted after ", " cycles\nrovik: interrupted\n", kReleased}},
    {"PipedPromptInterruptedInARun",
     "",
     kLongRun,
     "> run cycles=100000000000\n",
     {"  result 2, running, interrupted after ", "rovik: interrupted\n", kReleased}},
    {"PipedPromptInterruptedWaiting",
     "",
     "clock\n",
     "> clock\n  result 0, cycles 0\n",
     {"rovik: interrupted\n", kReleased}},
};

class RovikConsoleInterrupt : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(RovikConsoleInterrupt, StopsReleasesAndExits130) {
    const ConsoleCase& test = GetParam();
    // A console of the test's own: the Ctrl-C reaches every process attached to the
    // console, and the one the test was started with may be ctest's. The C runtime's
    // standard streams keep the handles they were started with.
    ::FreeConsole();
    ASSERT_NE(::AllocConsole(), 0) << ::GetLastError();
    ASSERT_NE(::SetConsoleCtrlHandler(IgnoreControl, TRUE), 0);

    rovikif_test::TempDirectory work;
    const std::string script = work.Join("session.rovik");
    rovikif_test::WriteFile(script, test.input);
    std::string arguments = test.arguments;
    const auto at = arguments.find("SCRIPT");
    if (at != std::string::npos)
        arguments.replace(at, 6, "\"" + script + "\"");

    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    ASSERT_NE(::CreatePipe(&inRead, &inWrite, &inherit, 0), 0);
    ASSERT_NE(::CreatePipe(&outRead, &outWrite, &inherit, 0), 0);
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    startup.hStdError = outWrite;
    std::string commandLine = "\"" + rovikif_test::ProgramPath("rovik") + ".exe\" " + arguments;
    PROCESS_INFORMATION process{};
    ASSERT_NE(::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &process),
              0)
        << commandLine;
    ::CloseHandle(inRead);
    ::CloseHandle(outWrite);
    DWORD written = 0;
    const std::string input = test.arguments.empty() ? test.input : "";
    if (!input.empty())
        ::WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);

    // The output as it comes, from a thread of its own; the Ctrl-C once the text shows.
    std::string output;
    SRWLOCK lock = SRWLOCK_INIT;
    std::thread reader([&] {
        char buffer[4096];
        DWORD count = 0;
        while (::ReadFile(outRead, buffer, sizeof(buffer), &count, nullptr) && count > 0) {
            ::AcquireSRWLockExclusive(&lock);
            for (DWORD i = 0; i < count; ++i) {
                if (buffer[i] != '\r')
                    output += buffer[i];
            }
            ::ReleaseSRWLockExclusive(&lock);
        }
    });
    auto seen = [&](const char* text) {
        ::AcquireSRWLockExclusive(&lock);
        const bool found = output.find(text) != std::string::npos;
        ::ReleaseSRWLockExclusive(&lock);
        return found;
    };
    const auto end = Clock::now() + kDeadline;
    while (!seen(test.interruptAfter) && Clock::now() < end &&
           ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
        ::Sleep(10);
    const bool interrupted =
        seen(test.interruptAfter) && ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (::WaitForSingleObject(process.hProcess,
                              static_cast<DWORD>(left.count() > 0 ? left.count() : 0)) !=
        WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 99);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ADD_FAILURE() << "rovik did not end";
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(inWrite);
    reader.join();
    ::CloseHandle(outRead);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::SetConsoleCtrlHandler(IgnoreControl, FALSE);

    EXPECT_TRUE(interrupted) << output;
    EXPECT_EQ(code, 130u) << output;
    std::string::size_type from = 0;
    for (const std::string& expected : test.expectOut) {
        const auto found = output.find(expected, from);
        EXPECT_NE(found, std::string::npos) << "\"" << expected << "\" in\n" << output;
        if (found != std::string::npos)
            from = found + expected.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Rovik, RovikConsoleInterrupt, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConsoleCase>& test) {
                             return std::string(test.param.name);
                         });

} // namespace
