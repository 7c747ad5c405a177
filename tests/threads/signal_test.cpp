// A thread that a signal handler interrupts while it makes the process's choice of fences, at
// its first call (Linux x86-64). The library's exports must not be called from a signal
// handler, but the choice must hold up neither that thread's handler nor another thread:
// it once waited behind a static-initialisation guard, which the interrupted thread held.
// A seccomp filter traps the choice's membarrier calls, so that the test's SIGSYS handler runs
// inside the choice; it answers each one as a system without membarrier would (ENOSYS).
#include "rovikif/rovikif.h"

#include "entity_module.h"
#include "in_child.h"
#include "syscall_filter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

using rovikif_test::EntityModule;

namespace {

constexpr int kCallAnswer = 9;
constexpr int kCalled = 3;
constexpr int kReleased = 4;

// Which comes first while the first thread is stopped inside its choice: its handler's own
// call, or another thread's release.
enum class First { kHandlersCall, kOtherThreadsRelease };

struct SignalCase {
    const char* name;
    First first;
};

const SignalCase kCases[] = {
    {"HandlersCallFirst", First::kHandlersCall},
    {"OtherThreadsReleaseFirst", First::kOtherThreadsRelease},
};

// The handler's state, shared with the test: the interrupted thread, whether its handler has
// stopped (1) and may go on (2), and its call's answer.
std::atomic<pid_t> interruptedThread{0};
std::atomic<bool> interruptedOnce{false};
std::atomic<int> handlerState{0};
std::atomic<int> handlersAnswer{-1};
First first = First::kHandlersCall;

int Call(int systemId) {
    char* text = nullptr;
    int value = 0;
    return ReadCounterValue(systemId, 0, 0, &value, &text);
}

// Answers every trapped membarrier call with ENOSYS. On the interrupted thread, the first
// time: calls an export (before or after stopping, as the case says), and stops until the
// test lets it go on.
void AnswerMembarrier(int, siginfo_t*, void* context) {
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RAX] = -ENOSYS;
    if (static_cast<pid_t>(::syscall(SYS_gettid)) != interruptedThread.load() ||
        interruptedOnce.exchange(true))
        return;
    if (first == First::kHandlersCall)
        handlersAnswer = Call(kCalled);
    handlerState = 1;
    while (handlerState.load() != 2)
        ::sched_yield();
    if (first == First::kOtherThreadsRelease)
        handlersAnswer = Call(kCalled);
}

class FenceChoiceInterrupted : public testing::TestWithParam<SignalCase> {};

TEST_P(FenceChoiceInterrupted, HoldsUpNoCall) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer delivers SIGSYS at a point of its own choosing, not inside "
                    "the trapped call";
#endif
    if (rovikif_test::UnderValgrind())
        GTEST_SKIP() << "valgrind runs no seccomp filter (it does not handle the system call)";
    first = GetParam().first;
    rovikif_test::InChild([] {
        EntityModule entity("entity_full");
        entity.SetResult("ReadCounterValue", kCallAnswer);
        char* text = nullptr;

        struct sigaction action {};
        action.sa_sigaction = &AnswerMembarrier;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        ASSERT_EQ(::sigaction(SIGSYS, &action, nullptr), 0);
        rovikif_test::MembarrierFilter trap;
        trap.action = SECCOMP_RET_TRAP;
        ASSERT_TRUE(rovikif_test::InstallMembarrierFilter(trap));

        std::atomic<int> firstAnswer{-1};
        std::thread interrupted([&] {
            interruptedThread = static_cast<pid_t>(::syscall(SYS_gettid));
            firstAnswer = Call(kCalled);
        });
        while (handlerState.load() != 1)
            std::this_thread::yield();
        // The first thread is stopped inside its choice, the process's first (a creation makes
        // it too): this thread's creations and release need it as well.
        ASSERT_EQ(CreateSystem(kCalled, entity.Path(), nullptr, nullptr, &text), 0);
        ASSERT_EQ(CreateSystem(kReleased, entity.Path(), nullptr, nullptr, &text), 0);
        EXPECT_EQ(ReleaseSystem(kReleased, &text), kReleased);
        handlerState = 2;
        interrupted.join();
        // The handler that called first called before the system was created.
        EXPECT_EQ(handlersAnswer.load(), first == First::kHandlersCall ? 0 : kCallAnswer);
        EXPECT_EQ(firstAnswer.load(), kCallAnswer);
        EXPECT_EQ(ReleaseSystem(kCalled, &text), kCalled);
    });
}

std::string CaseName(const testing::TestParamInfo<SignalCase>& tested) {
    return tested.param.name;
}

INSTANTIATE_TEST_SUITE_P(Signals, FenceChoiceInterrupted, testing::ValuesIn(kCases), CaseName);

} // namespace
