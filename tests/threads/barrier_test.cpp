// The process-wide barrier in a sandbox that refuses it (Linux): a seccomp filter answers the
// process's membarrier calls with an error, from the start or only once the library has
// chosen the writers' barrier. In each case threads call, create and release systems, every
// answer is one a call could get alone, and the trace tells what the library chose: the
// readers' fences when the barrier is refused at the choice, the readers' fences from the
// first refused barrier on when it is refused later. Each case runs in a child process.
#include "rovikif/rovikif.h"

#include "entity_module.h"
#include "in_child.h"
#include "library_host.h"
#include "syscall_filter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using rovikif_test::EntityModule;

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kSanitizingThreads = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kSanitizingThreads = true;
#else
constexpr bool kSanitizingThreads = false;
#endif
#else
constexpr bool kSanitizingThreads = false;
#endif

constexpr char kRefusedAtTheChoice[] =
    "RovikIF: the process-wide barrier is refused: calls fence themselves";
constexpr char kRefusedLater[] =
    "RovikIF: a process-wide barrier was refused: calls fence themselves from now on";

struct BarrierCase {
    const char* name;
    rovikif_test::MembarrierFilter filter;
    // Installed before the first call, or between two runs of calls.
    bool afterTheChoice;
    int error;
};

constexpr unsigned Refusal(int error) {
    return SECCOMP_RET_ERRNO | static_cast<unsigned>(error);
}

const BarrierCase kCases[] = {
    {"EveryCallRefusedAsUnknown", {false, 0, Refusal(ENOSYS)}, false, ENOSYS},
    {"EveryCallRefusedAsForbidden", {false, 0, Refusal(EPERM)}, false, EPERM},
    {"BarrierRefusedAfterRegistration",
     {true, MEMBARRIER_CMD_PRIVATE_EXPEDITED, Refusal(EPERM)},
     false,
     EPERM},
    {"BarrierRefusedAfterTheChoice",
     {true, MEMBARRIER_CMD_PRIVATE_EXPEDITED, Refusal(EPERM)},
     true,
     EPERM},
    {"EveryCallRefusedAfterTheChoice", {false, 0, Refusal(EPERM)}, true, EPERM},
};

constexpr int kCallAnswer = 9;
constexpr int kCallers = 4;
constexpr int kChanging = 100;
constexpr int kChangers = 2;
constexpr int kCycles = 20;

// Callers on systems 1 to 4 (each its own) and on the systems that two other threads create
// and release meanwhile; true when every answer was the created system's or, for a changing
// system, a system's without a module.
bool CallsWhileCreatingAndReleasing(const EntityModule& entity) {
    const char* const messageText = rovikif_test::LibraryErrorText();
    std::atomic<int> changersDone{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int caller = 1; caller <= kCallers; ++caller) {
        threads.emplace_back([&, caller] {
            for (int round = 0; changersDone.load() < kChangers; ++round) {
                for (const int id : {caller, kChanging + round % kChangers}) {
                    char* text = reinterpret_cast<char*>(1);
                    int value = 0;
                    const int answer = ReadCounterValue(id, 0, 0, &value, &text);
                    const bool created = answer == kCallAnswer && text == nullptr;
                    const bool without = id >= kChanging && answer == 0 && text == messageText;
                    if (!created && !without)
                        failures.fetch_add(1);
                }
            }
        });
    }
    for (int changer = 0; changer < kChangers; ++changer) {
        threads.emplace_back([&, changer] {
            const int id = kChanging + changer;
            for (int cycle = 0; cycle < kCycles; ++cycle) {
                char* text = nullptr;
                if (CreateSystem(id, entity.Path(), nullptr, nullptr, &text) != 0 ||
                    ReleaseSystem(id, &text) != id)
                    failures.fetch_add(1);
            }
            changersDone.fetch_add(1);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return failures.load() == 0;
}

// The log file's text: the one log under the profile.
std::string LogText(const std::string& profile) {
    for (const auto& file : std::filesystem::recursive_directory_iterator(profile)) {
        if (file.is_regular_file() &&
            file.path().filename().string().rfind("veko_trace_log", 0) == 0)
            return rovikif_test::ReadFile(file.path().string());
    }
    return std::string();
}

int Occurrences(const std::string& text, const std::string& line) {
    int count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

bool BarrierWorksHere() {
    const long supported = ::syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    return supported >= 0 && (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0;
}

class RefusedBarrier : public testing::TestWithParam<BarrierCase> {};

TEST_P(RefusedBarrier, LeavesEveryAnswerRightAndIsTraced) {
    const BarrierCase& param = GetParam();
    if (param.afterTheChoice && !BarrierWorksHere())
        GTEST_SKIP() << "this system has no process-wide barrier to refuse later";
    if (rovikif_test::UnderValgrind())
        GTEST_SKIP() << "valgrind runs no seccomp filter (it does not handle the system call)";
    rovikif_test::InChild([&] {
        rovikif_test::TempDirectory profile;
        ASSERT_TRUE(rovikif_test::SetEnvironment("USERPROFILE", profile.Path()));
        ASSERT_TRUE(rovikif_test::SetEnvironment("VEKO_TRACE_LOGGING", "1"));
        ASSERT_TRUE(rovikif_test::SetEnvironment("VEKO_TRACE_DEBUGCLIENT_PID", ""));
        if (!param.afterTheChoice) {
            ASSERT_TRUE(rovikif_test::InstallMembarrierFilter(param.filter));
        }
        EntityModule entity("entity_full");
        entity.SetResult("ReadCounterValue", kCallAnswer);
        char* text = nullptr;
        for (int id = 1; id <= kCallers; ++id)
            ASSERT_EQ(CreateSystem(id, entity.Path(), nullptr, nullptr, &text), 0);

        EXPECT_TRUE(CallsWhileCreatingAndReleasing(entity));
        if (param.afterTheChoice) {
            EXPECT_EQ(Occurrences(LogText(profile.Path()), kRefusedAtTheChoice), 0);
            ASSERT_TRUE(rovikif_test::InstallMembarrierFilter(param.filter));
            EXPECT_TRUE(CallsWhileCreatingAndReleasing(entity));
        }
        for (int id = 1; id <= kCallers; ++id)
            EXPECT_EQ(ReleaseSystem(id, &text), id);

        const std::string log = LogText(profile.Path());
        const std::string error = " (error " + std::to_string(param.error) + ")";
        if (!param.afterTheChoice) {
            EXPECT_EQ(Occurrences(log, kRefusedAtTheChoice + error), 1) << log;
            EXPECT_EQ(Occurrences(log, kRefusedLater), 0) << log;
        } else {
            // ThreadSanitizer's readers always fence themselves: no barrier to refuse.
            EXPECT_EQ(Occurrences(log, kRefusedLater + error), kSanitizingThreads ? 0 : 1) << log;
            EXPECT_EQ(Occurrences(log, kRefusedAtTheChoice), 0) << log;
        }
    });
}

std::string CaseName(const testing::TestParamInfo<BarrierCase>& tested) {
    return tested.param.name;
}

INSTANTIATE_TEST_SUITE_P(Sandbox, RefusedBarrier, testing::ValuesIn(kCases), CaseName);

} // namespace
