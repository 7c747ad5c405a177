// A thread that ends inside a call: the module ends it (pthread_exit; ExitThread on Windows),
// or the host cancels it while it waits inside the module (POSIX). The call never returns;
// the process goes on, and the system is released as usual afterwards. Each case runs in a
// child process: before glibc's unwinding could pass the library, the process aborted.
#include "rovikif/rovikif.h"

#include "entity_module.h"
#include "in_child.h"
#include "library_host.h"
#include "process_footprint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#ifndef _WIN32
#include <pthread.h>
#endif

using rovikif_test::EntityModule;

namespace {

enum class Ending { kModuleEndsIt, kHostCancelsIt };

// What the system is once the thread has ended: still created (the call on it is forgotten),
// not created (the creation undone, or the release done), or abandoned (Windows ends the
// thread without unwinding it, so its creation or release stays half done: the system
// answers as one without a module, and its creations and releases answer 1).
enum class Afterwards { kCreated, kNotCreated, kAbandoned };

struct ThreadEndCase {
    const char* name;
    const char* entryPoint;
    Ending ending;
    Afterwards afterwards;
};

#ifdef _WIN32
constexpr Afterwards kLifecycleEnded = Afterwards::kAbandoned;
#else
constexpr Afterwards kLifecycleEnded = Afterwards::kNotCreated;
#endif

const ThreadEndCase kCases[] = {
    {"ReadCounterValue_ModuleEndsIt", "ReadCounterValue", Ending::kModuleEndsIt,
     Afterwards::kCreated},
    {"CreateSystem_ModuleEndsIt", "CreateSystem", Ending::kModuleEndsIt, kLifecycleEnded},
    {"ReleaseSystem_ModuleEndsIt", "ReleaseSystem", Ending::kModuleEndsIt, kLifecycleEnded},
#ifndef _WIN32
    {"ReadCounterValue_HostCancelsIt", "ReadCounterValue", Ending::kHostCancelsIt,
     Afterwards::kCreated},
    {"CreateSystem_HostCancelsIt", "CreateSystem", Ending::kHostCancelsIt, Afterwards::kNotCreated},
    {"ReleaseSystem_HostCancelsIt", "ReleaseSystem", Ending::kHostCancelsIt,
     Afterwards::kNotCreated},
#endif
};

constexpr int kSystem = 3;
constexpr int kOtherSystem = 4;
constexpr int kCounterAnswer = 9;

// The call of the case's entry point on the system, from the thread that ends in it.
void CallIntoTheModule(const std::string& entryPoint, const std::string& path) {
    char* text = nullptr;
    int value = 0;
    if (entryPoint == "CreateSystem")
        CreateSystem(kSystem, path, nullptr, nullptr, &text);
    else if (entryPoint == "ReleaseSystem")
        ReleaseSystem(kSystem, &text);
    else
        ReadCounterValue(kSystem, 0, 0, &value, &text);
}

class ThreadEndingInsideACall : public testing::TestWithParam<ThreadEndCase> {};

TEST_P(ThreadEndingInsideACall, LeavesTheLibraryWorking) {
    const ThreadEndCase& param = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // glibc acts on a cancel of a thread blocked in a system call from a signal handler and
    // unwinds from there; AddressSanitizer's stack clean-up at the first rethrow then reads the
    // poison of frames already unwound and reports its own write into them.
    if (param.ending == Ending::kHostCancelsIt)
        GTEST_SKIP() << "AddressSanitizer misreads an unwinding that begins in a signal handler";
#endif
    rovikif_test::InChild([&] {
        EntityModule entity("entity_full");
        entity.SetResult("ReadCounterValue", kCounterAnswer);
        const std::string path = entity.Path();
        char* text = nullptr;
        if (std::strcmp(param.entryPoint, "CreateSystem") != 0) {
            ASSERT_EQ(CreateSystem(kSystem, path, nullptr, nullptr, &text), 0);
        }
        if (param.ending == Ending::kModuleEndsIt)
            entity.SetEndsThread(param.entryPoint);
        else
            entity.CloseGate(param.entryPoint);

        std::atomic<bool> returned{false};
        std::thread thread([&] {
            CallIntoTheModule(param.entryPoint, path);
            returned = true;
        });
#ifndef _WIN32
        if (param.ending == Ending::kHostCancelsIt) {
            while (entity.GateEntered() == 0)
                std::this_thread::yield();
            ASSERT_EQ(::pthread_cancel(thread.native_handle()), 0);
        }
#endif
        thread.join();
        EXPECT_FALSE(returned.load()) << "the call returned from a thread that ended in it";
        entity.SetEndsThread(param.entryPoint, false);
        entity.OpenGate();

        const char* const messageText = rovikif_test::LibraryErrorText();
        int value = 0;
        switch (param.afterwards) {
        case Afterwards::kCreated:
            EXPECT_EQ(ReadCounterValue(kSystem, 0, 0, &value, &text), kCounterAnswer);
            EXPECT_EQ(ReleaseSystem(kSystem, &text), kSystem);
            break;
        case Afterwards::kNotCreated:
            EXPECT_EQ(ReadCounterValue(kSystem, 0, 0, &value, &text), 0);
            EXPECT_EQ(text, messageText);
            EXPECT_EQ(ReleaseSystem(kSystem, &text), 1);
            EXPECT_EQ(text, messageText);
            // The system can be created again.
            EXPECT_EQ(CreateSystem(kSystem, path, nullptr, nullptr, &text), 0);
            EXPECT_EQ(ReleaseSystem(kSystem, &text), kSystem);
            break;
        case Afterwards::kAbandoned:
            // The first creation or release to find the thread gone abandons the system.
            EXPECT_EQ(CreateSystem(kSystem, path, nullptr, nullptr, &text), 1);
            EXPECT_EQ(text, messageText);
            EXPECT_EQ(ReadCounterValue(kSystem, 0, 0, &value, &text), 0);
            EXPECT_EQ(text, messageText);
            EXPECT_EQ(ReleaseSystem(kSystem, &text), 1);
            EXPECT_EQ(text, messageText);
            break;
        }
        // Other systems are created and released as ever.
        EXPECT_EQ(CreateSystem(kOtherSystem, path, nullptr, nullptr, &text), 0);
        EXPECT_EQ(ReadCounterValue(kOtherSystem, 0, 0, &value, &text), kCounterAnswer);
        EXPECT_EQ(ReleaseSystem(kOtherSystem, &text), kOtherSystem);
        entity.Release();
        if (param.afterwards != Afterwards::kAbandoned) {
            EXPECT_FALSE(rovikif_test::ModuleIsLoaded(path));
        }
    });
}

std::string CaseName(const testing::TestParamInfo<ThreadEndCase>& tested) {
    return tested.param.name;
}

INSTANTIATE_TEST_SUITE_P(Ends, ThreadEndingInsideACall, testing::ValuesIn(kCases), CaseName);

} // namespace
