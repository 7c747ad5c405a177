// A test's body in a process of its own, for what may end or spoil the process that runs it
// (a thread's ending that aborts it, a syscall filter that stays for good): on POSIX in a
// forked child, whose GoogleTest failures it prints and whose exit status tells the test;
// on Windows, which has no fork, in the test's own process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace rovikif_test {

// How the child ended: "" for exit status 0, else its status or signal.
inline std::string EndOf(int status) {
#ifndef _WIN32
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
#endif
    return "wait status " + std::to_string(status);
}

// Runs the body and expects it to pass: in a forked child, which ends with status 1 when the
// body had a failure; in this process on Windows.
inline void InChild(const std::function<void()>& body) {
#ifdef _WIN32
    body();
#else
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "cannot fork";
    if (child == 0) {
        body();
        std::fflush(nullptr);
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(EndOf(status), "") << "the child's failures are printed above";
#endif
}

} // namespace rovikif_test
