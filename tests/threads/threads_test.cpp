// The exports from many threads: each answer is one that the call could get alone, a call
// in flight keeps its module, and the once-per-process start-up runs once.
#include "rovikif/rovikif.h"

#include "OperationList.h"
#include "entity_module.h"
#include "library_host.h"
#include "operation_arguments.h"
#include "process_footprint.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using rovikif_test::EntityModule;

namespace {

// ---- every export, through the operation list -------------------------------------------

// What a system without a module answers: the result, and whether the message text is
// handed out (else the text stays null).
struct NotLoadedAnswer {
    long long result;
    bool text;
};
constexpr NotLoadedAnswer kNotLoadedZero{0, true};
constexpr NotLoadedAnswer kNotLoadedZeroSilent{0, false};
constexpr NotLoadedAnswer kNotLoadedOne{1, true};
constexpr NotLoadedAnswer kNotLoadedMinusOne{-1, true};
constexpr NotLoadedAnswer kNotLoadedFalse{0, true};
constexpr NotLoadedAnswer kNotLoadedZero64{0, true};

struct Operation {
    const char* exportName;
    const char* entryPoint; // the one the module answers through
    NotLoadedAnswer notLoaded;
    long long (*call)(int systemId, char** text);
};

#define STRESS_OPERATION(Result, Export, EntryPoint, NotLoaded, Parameters)                        \
    {#Export, #EntryPoint, NotLoaded, [](int systemId, char** text) -> long long {                 \
         return static_cast<long long>(                                                            \
             Export(ROVIKIF_PP_MAP(ROVIKIF_TEST_ARGUMENT, ROVIKIF_PP_UNPAREN Parameters), text));  \
     }},

constexpr Operation kOperations[] = {
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    STRESS_OPERATION(Result, Export, EntryPoint, NotLoaded, Parameters)
#include "RovikOperations.def"
};
static_assert(rovikif::ListsForwardedOperations(kOperations, &Operation::exportName),
              "every forwarded operation of the list is stressed");

// Each entry point answers a result of its own: 10 and up (true for the boolean ones).
int ModuleResult(std::size_t operation) {
    return static_cast<int>(10 + operation);
}

void SetModuleResults(const EntityModule& entity) {
    for (std::size_t i = 0; i < std::size(kOperations); ++i)
        entity.SetResult(kOperations[i].entryPoint, ModuleResult(i));
}

// The answer of a created system, or of one without a module; "" when the call got one of
// them, else what it got.
std::string Judge(std::size_t operation, long long result, const char* text, bool mayBeCreated,
                  bool mayBeWithout, const char* messageText) {
    const Operation& op = kOperations[operation];
    const long long created = ModuleResult(operation);
    const bool isBoolean = std::strncmp(op.exportName, "Can", 3) == 0 ||
                           std::strcmp(op.exportName, "HasPreciseBP") == 0 ||
                           std::strcmp(op.exportName, "IsPreciseBP") == 0;
    const long long createdAnswer = isBoolean ? 1 : created;
    if (mayBeCreated && result == createdAnswer && text == nullptr)
        return "";
    if (mayBeWithout && result == op.notLoaded.result &&
        text == (op.notLoaded.text ? messageText : nullptr))
        return "";
    return std::string(op.exportName) + " answered " + std::to_string(result) +
           (text == nullptr ? " without a text" : " with a text");
}

// ---- the stress --------------------------------------------------------------------------

// Threads call every export on systems that stay created (each its own, and one shared by
// all) and on systems that other threads create and release meanwhile; every answer must be
// the created one or, for the changing systems, the one without a module.
TEST(Threads, EveryExportAnswersAsAloneWhileOthersCreateAndRelease) {
    EntityModule entity("entity_full");
    SetModuleResults(entity);
    const char* messageText = rovikif_test::LibraryErrorText();
    constexpr int kCallers = 4;
    constexpr int kShared = 1000;
    constexpr int kChanging = 2000;
    constexpr int kChangingCount = 4;
    char* text = nullptr;
    for (int id = 1; id <= kCallers; ++id)
        ASSERT_EQ(CreateSystem(id, entity.Path(), nullptr, nullptr, &text), 0);
    ASSERT_EQ(CreateSystem(kShared, entity.Path(), nullptr, nullptr, &text), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<long long> calls{0};
    std::vector<std::string> firstFailure(kCallers + 2);
    std::vector<std::thread> threads;
    for (int caller = 0; caller < kCallers; ++caller) {
        threads.emplace_back([&, caller] {
            const int own = caller + 1;
            std::size_t round = 0;
            while (!stop.load()) {
                for (std::size_t op = 0; op < std::size(kOperations); ++op) {
                    const int ids[] = {own, kShared,
                                       kChanging + static_cast<int>(round % kChangingCount)};
                    for (const int id : ids) {
                        char* answerText = reinterpret_cast<char*>(1);
                        const long long result = kOperations[op].call(id, &answerText);
                        const bool changing = id >= kChanging;
                        const std::string verdict =
                            Judge(op, result, answerText, true, changing, messageText);
                        if (!verdict.empty() && failures.fetch_add(1) == 0)
                            firstFailure[caller] = "system " + std::to_string(id) + ": " + verdict;
                    }
                    calls.fetch_add(3);
                }
                ++round;
            }
        });
    }
    // Creators and releasers of the changing systems.
    for (int worker = 0; worker < 2; ++worker) {
        threads.emplace_back([&, worker] {
            int round = 0;
            while (!stop.load()) {
                const int id = kChanging + (round++ * 2 + worker) % kChangingCount;
                char* own = nullptr;
                const int created =
                    CreateSystemFromPath(id, entity.Path().c_str(), nullptr, nullptr, &own);
                if (created != 0 && failures.fetch_add(1) == 0)
                    firstFailure[kCallers + worker] =
                        "creation answered " + std::to_string(created);
                const int released = ReleaseSystem(id, &own);
                if (released != id && failures.fetch_add(1) == 0)
                    firstFailure[kCallers + worker] =
                        "release answered " + std::to_string(released);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : firstFailure)
        EXPECT_EQ(failure, "");
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(calls.load(), 0);
    for (int id = 1; id <= kCallers; ++id)
        EXPECT_EQ(ReleaseSystem(id, &text), id);
    EXPECT_EQ(ReleaseSystem(kShared, &text), kShared);
}

// ---- a release racing a call in flight ---------------------------------------------------

// The call inside the module finishes against it; calls begun after the release began find
// no module; the module's ReleaseSystem comes after the call has left, and the module is
// unloaded after that.
TEST(Threads, ReleaseWaitsForTheCallInFlight) {
    EntityModule entity("entity_full");
    entity.SetResult("ReadCounterValue", 9);
    entity.SetResult("ResetSystem", 17);
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(5, entity.Path(), nullptr, nullptr, &text), 0);
    entity.CloseGate("ReadCounterValue");

    std::atomic<int> callAnswer{-100};
    std::thread call([&] {
        char* own = nullptr;
        int value = 0;
        callAnswer = ReadCounterValue(5, 0, 0, &value, &own);
    });
    while (entity.GateEntered() == 0)
        std::this_thread::yield();

    std::atomic<int> releaseAnswer{-100};
    std::thread release([&] {
        char* own = nullptr;
        releaseAnswer = ReleaseSystem(5, &own);
    });
    // Once the release has begun, a call answers as a system without a module.
    char* resetText = nullptr;
    while (ResetSystem(5, &resetText) == 17)
        std::this_thread::yield();
    EXPECT_EQ(resetText, rovikif_test::LibraryErrorText());
    EXPECT_EQ(releaseAnswer.load(), -100) << "the release returned while a call was in the module";
    for (const rovikif_test::RecordedCall& recorded : entity.Calls())
        EXPECT_NE(recorded.entryPoint, "ReleaseSystem");
    // The call in the gate records itself once it passes.
    entity.ForgetCalls();

    entity.OpenGate();
    call.join();
    release.join();
    EXPECT_EQ(callAnswer.load(), 9);
    EXPECT_EQ(releaseAnswer.load(), 5);
    std::vector<std::string> order;
    for (const rovikif_test::RecordedCall& recorded : entity.Calls())
        order.push_back(recorded.entryPoint);
    EXPECT_EQ(order, (std::vector<std::string>{"ReadCounterValue", "ReleaseSystem"}));
    const std::string path = entity.Path();
    entity.Release();
    EXPECT_FALSE(rovikif_test::ModuleIsLoaded(path));
}

// A module calling back into the library: a release of its own system from inside a call on
// it returns, and the module is unloaded once that call has returned.
TEST(Threads, ReleaseFromInsideACallOnTheSystemDoesNotWaitForIt) {
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(6, entity.Path(), nullptr, nullptr, &text), 0);
    entity.SetCallback("ResetSystem", [](long long systemId) -> long long {
        char* own = nullptr;
        return ReleaseSystem(static_cast<int>(systemId), &own);
    });
    EXPECT_EQ(ResetSystem(6, &text), 6);
    EXPECT_EQ(ResetSystem(6, &text), 1);
    const std::string path = entity.Path();
    entity.Release();
    EXPECT_FALSE(rovikif_test::ModuleIsLoaded(path));
}

// ---- a system while it is being created --------------------------------------------------

// The entry points that the module received, in order.
std::vector<std::string> EntryPointsCalled(const EntityModule& entity) {
    std::vector<std::string> names;
    for (const rovikif_test::RecordedCall& recorded : entity.Calls())
        names.push_back(recorded.entryPoint);
    return names;
}

// Every export called once on the system: the answers that are not the created system's
// (when `created`) or, when not, a system's without a module.
std::vector<std::string> CallEveryExport(int systemId, bool created, const char* messageText) {
    std::vector<std::string> wrong;
    for (std::size_t op = 0; op < std::size(kOperations); ++op) {
        char* text = reinterpret_cast<char*>(1);
        const long long result = kOperations[op].call(systemId, &text);
        const std::string verdict = Judge(op, result, text, created, !created, messageText);
        if (!verdict.empty())
            wrong.push_back(verdict);
    }
    return wrong;
}

// The entry points every export reaches on a created system, in the order of kOperations.
std::vector<std::string> EveryEntryPoint() {
    std::vector<std::string> names;
    for (const Operation& op : kOperations)
        names.push_back(op.entryPoint);
    return names;
}

// What the system is before the creation held in the module's CreateSystem.
enum class Before { kNothing, kCreated, kCreatedAndReleased };

struct HeldCreation {
    const char* name;
    Before before;
    TestEntityThrow throws;
    const char* moduleText; // what the module's CreateSystem stores, or null
    int result;             // the creation's answer
    bool seenWhileHeld;     // another thread's calls reach the module while it creates
    bool createdAfter;
};

std::ostream& operator<<(std::ostream& out, const HeldCreation& c) {
    return out << c.name;
}

const HeldCreation kHeldCreations[] = {
    {"FirstSucceeds", Before::kNothing, kTestEntityNoThrow, nullptr, 0, false, true},
    {"FirstStoresAText", Before::kNothing, kTestEntityNoThrow, "entity refuses", 7, false, false},
    {"FirstThrows", Before::kNothing, kTestEntityThrowsStandard, nullptr, 1, false, false},
    // The module stays loaded through the release (the test holds it) with the state the
    // release left in it.
    {"AgainAfterARelease", Before::kCreatedAndReleased, kTestEntityNoThrow, nullptr, 0, false,
     true},
    {"RepeatedSucceeds", Before::kCreated, kTestEntityNoThrow, nullptr, 0, true, true},
    // A failed repeated creation frees the module, as any failed creation does.
    {"RepeatedStoresAText", Before::kCreated, kTestEntityNoThrow, "entity refuses", 7, true, false},
};

class CreationHeldInTheModule : public testing::TestWithParam<HeldCreation> {};

// While the module's CreateSystem is held at its gate, another thread calls every export on
// the system: a system not created before is seen by no call (no call reaches the module)
// until the creation has returned, and then only when it succeeded; a created system stays
// seen while it is created again.
TEST_P(CreationHeldInTheModule, OtherThreadsSeeOnlyACreatedSystem) {
    const HeldCreation& c = GetParam();
    constexpr int kSystem = 8;
    EntityModule entity("entity_full");
    SetModuleResults(entity);
    const char* messageText = rovikif_test::LibraryErrorText();
    char* text = nullptr;
    if (c.before != Before::kNothing) {
        ASSERT_EQ(CreateSystem(kSystem, entity.Path(), nullptr, nullptr, &text), 0);
        if (c.before == Before::kCreatedAndReleased) {
            ASSERT_EQ(ReleaseSystem(kSystem, &text), kSystem);
        }
    }
    entity.SetResult("CreateSystem", c.result);
    entity.SetErrorText("CreateSystem", c.moduleText);
    entity.SetThrow("CreateSystem", c.throws, "entity fails");
    entity.ForgetCalls();
    entity.CloseGate("CreateSystem");

    std::atomic<int> creation{-100};
    std::thread creator([&] {
        char* own = nullptr;
        creation = CreateSystem(kSystem, entity.Path(), nullptr, nullptr, &own);
    });
    while (entity.GateEntered() == 0)
        std::this_thread::yield();
    // Every call below is made while the creation waits at the gate.
    EXPECT_EQ(CallEveryExport(kSystem, c.seenWhileHeld, messageText), std::vector<std::string>{});
    EXPECT_EQ(EntryPointsCalled(entity),
              c.seenWhileHeld ? EveryEntryPoint() : std::vector<std::string>{});
    EXPECT_EQ(creation.load(), -100) << "the creation returned with its gate closed";
    entity.ForgetCalls();

    entity.OpenGate();
    creator.join();
    EXPECT_EQ(creation.load(), c.result);
    EXPECT_EQ(EntryPointsCalled(entity), std::vector<std::string>{"CreateSystem"});
    entity.ForgetCalls();
    EXPECT_EQ(CallEveryExport(kSystem, c.createdAfter, messageText), std::vector<std::string>{});
    EXPECT_EQ(EntryPointsCalled(entity),
              c.createdAfter ? EveryEntryPoint() : std::vector<std::string>{});
    EXPECT_EQ(ReleaseSystem(kSystem, &text), c.createdAfter ? kSystem : 1);
}

INSTANTIATE_TEST_SUITE_P(Creations, CreationHeldInTheModule, testing::ValuesIn(kHeldCreations),
                         [](const testing::TestParamInfo<HeldCreation>& param) {
                             return std::string(param.param.name);
                         });

// ---- calls back from the module's CreateSystem -------------------------------------------

// The system and module of the creation that the callbacks below are made from, and the
// error text the callback's own call got.
constexpr int kCallingBackSystem = 9;
std::string callingBackPath;
char* callbackText = nullptr;

struct CallbackFromCreation {
    const char* name;
    bool createdBefore; // the callback comes from a repeated creation of a created system
    long long (*callback)(long long systemId);
    long long answer;                 // the callback's, which CreateSystem answers
    bool messageText;                 // the callback's error text is the message text, else null
    std::vector<std::string> reached; // the entry points the module receives, in order
};

std::ostream& operator<<(std::ostream& out, const CallbackFromCreation& c) {
    return out << c.name;
}

long long ForwardedCallOnTheSystem(long long systemId) {
    return ResetSystem(static_cast<int>(systemId), &callbackText);
}
long long ReleaseOfTheSystem(long long systemId) {
    return ReleaseSystem(static_cast<int>(systemId), &callbackText);
}
long long CreationOfTheSystem(long long systemId) {
    return CreateSystemFromPath(static_cast<int>(systemId), callingBackPath.c_str(), nullptr,
                                nullptr, &callbackText);
}

const CallbackFromCreation kCallbacksFromCreation[] = {
    {"ForwardedCall", false, ForwardedCallOnTheSystem, 17, false, {"CreateSystem", "ResetSystem"}},
    {"Release", false, ReleaseOfTheSystem, 1, true, {"CreateSystem"}},
    {"Creation", false, CreationOfTheSystem, 1, true, {"CreateSystem"}},
    {"RepeatedForwardedCall",
     true,
     ForwardedCallOnTheSystem,
     17,
     false,
     {"CreateSystem", "ResetSystem"}},
    {"RepeatedRelease", true, ReleaseOfTheSystem, 1, true, {"CreateSystem"}},
    {"RepeatedCreation", true, CreationOfTheSystem, 1, true, {"CreateSystem"}},
};

class CallbackFromCreateSystem : public testing::TestWithParam<CallbackFromCreation> {};

// The thread running the module's CreateSystem sees the system being created: its forwarded
// call on the system reaches the module, and a creation or release of the system answers 1
// with the message text and changes nothing; the system is created once CreateSystem returns.
TEST_P(CallbackFromCreateSystem, AnswersOnTheCreatingThread) {
    const CallbackFromCreation& c = GetParam();
    EntityModule entity("entity_full");
    entity.SetResult("ResetSystem", 17);
    callingBackPath = entity.Path();
    char* text = nullptr;
    if (c.createdBefore) {
        ASSERT_EQ(CreateSystem(kCallingBackSystem, entity.Path(), nullptr, nullptr, &text), 0);
        entity.ForgetCalls();
    }
    entity.SetCallback("CreateSystem", c.callback);
    callbackText = reinterpret_cast<char*>(1);
    EXPECT_EQ(CreateSystem(kCallingBackSystem, entity.Path(), nullptr, nullptr, &text), c.answer);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(callbackText, c.messageText ? rovikif_test::LibraryErrorText() : nullptr);
    EXPECT_EQ(EntryPointsCalled(entity), c.reached);
    entity.SetCallback("CreateSystem", nullptr);
    EXPECT_EQ(ResetSystem(kCallingBackSystem, &text), 17);
    EXPECT_EQ(ReleaseSystem(kCallingBackSystem, &text), kCallingBackSystem);
    EXPECT_EQ(ReleaseSystem(kCallingBackSystem, &text), 1);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, CallbackFromCreateSystem,
                         testing::ValuesIn(kCallbacksFromCreation),
                         [](const testing::TestParamInfo<CallbackFromCreation>& param) {
                             return std::string(param.param.name);
                         });

// ---- creations at once -------------------------------------------------------------------

// Runs body(0) to body(count - 1) on threads of their own, released together once all have
// started, and waits for them.
void OnThreadsAtOnce(int count, const std::function<void(int)>& body) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < count)
                std::this_thread::yield();
            body(i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Eight creations of one id at once answer as eight made one after another: the first loads
// the module, each later one is a second creation of it; one reference is left, so that one
// release unloads the module.
TEST(Threads, CreationsOfOneIdAtOnceAreOneAfterAnother) {
    EntityModule entity("entity_full");
    constexpr int kThreads = 8;
    std::vector<int> answers(kThreads, -100);
    OnThreadsAtOnce(kThreads, [&](int i) {
        char* own = nullptr;
        answers[i] = CreateSystem(7, entity.Path(), nullptr, nullptr, &own);
    });
    EXPECT_EQ(answers, std::vector<int>(kThreads, 0));
    int creations = 0;
    for (const rovikif_test::RecordedCall& recorded : entity.Calls())
        creations += recorded.entryPoint == "CreateSystem" ? 1 : 0;
    EXPECT_EQ(creations, kThreads);
    char* text = nullptr;
    EXPECT_EQ(ReleaseSystem(7, &text), 7);
    const std::string path = entity.Path();
    entity.Release();
    EXPECT_FALSE(rovikif_test::ModuleIsLoaded(path));
}

// The first creations of a process on eight threads at once set tracing up once: one log
// file, with the logger's opening lines once.
TEST(Threads, FirstCreationsOnEightThreadsWriteOneLogFile) {
    rovikif_test::TempDirectory profile;
    ASSERT_TRUE(rovikif_test::SetEnvironment("USERPROFILE", profile.Path()));
    ASSERT_TRUE(rovikif_test::SetEnvironment("VEKO_TRACE_LOGGING", "1"));
    ASSERT_TRUE(rovikif_test::SetEnvironment("VEKO_TRACE_DEBUGCLIENT_PID", ""));
    const std::string path = rovikif_test::EntityPath("entity_full");
    constexpr int kThreads = 8;
    OnThreadsAtOnce(kThreads, [&](int i) {
        char* own = nullptr;
        EXPECT_EQ(CreateSystem(100 + i, path, nullptr, nullptr, &own), 0);
    });
    std::vector<std::string> logs;
    for (const auto& file : std::filesystem::recursive_directory_iterator(profile.Path())) {
        if (file.is_regular_file() &&
            file.path().filename().string().rfind("veko_trace_log", 0) == 0)
            logs.push_back(file.path().string());
    }
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = rovikif_test::ReadFile(logs[0]);
    std::size_t openings = 0;
    for (std::size_t at = log.find("Logger : trace user settings directory");
         at != std::string::npos; at = log.find("Logger : trace user settings directory", at + 1))
        ++openings;
    EXPECT_EQ(openings, 1u);
    char* text = nullptr;
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(ReleaseSystem(100 + i, &text), 100 + i);
}

// ---- the module's file, asked while the system is released --------------------------------

using PathAnswer = rovikif_test::ModulePathAnswer;
using rovikif_test::AskModulePath;

// "" when the answer is a system's without a module, else what it was.
std::string WithoutAModule(const PathAnswer& answer, const char* messageText) {
    if (answer.length == 0 && answer.path.empty() && answer.chosenBy == ROVIKIF_MODULE_NONE &&
        answer.text == messageText)
        return "";
    return "answered " + std::to_string(answer.length) + " \"" + answer.path + "\"";
}

// A copy asked for while the module's ReleaseSystem runs on another thread waits for the
// release to end, and then answers as a system without a module: it never reads the entry of a
// system being freed.
TEST(Threads, ModulePathWaitsForTheReleaseUnderWay) {
    EntityModule entity("entity_full");
    const char* messageText = rovikif_test::LibraryErrorText();
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(11, entity.Path(), nullptr, nullptr, &text), 0);
    ASSERT_GT(AskModulePath(11).length, 0);
    entity.CloseGate("ReleaseSystem");
    std::atomic<int> released{-100};
    std::thread release([&] {
        char* own = nullptr;
        released = ReleaseSystem(11, &own);
    });
    while (entity.GateEntered() == 0)
        std::this_thread::yield();

    std::atomic<bool> answered{false};
    PathAnswer answer;
    std::thread asker([&] {
        answer = AskModulePath(11);
        answered = true;
    });
    // The asker has every chance to answer early; it must not before the release has ended.
    for (int i = 0; i < 10000 && !answered.load(); ++i)
        std::this_thread::yield();
    EXPECT_FALSE(answered.load()) << "GetSystemModulePath answered during the release";
    entity.OpenGate();
    release.join();
    asker.join();
    EXPECT_EQ(released.load(), 11);
    EXPECT_EQ(WithoutAModule(answer, messageText), "");
}

// Threads ask for the file of a system that two others create and release over and over:
// every answer is the whole path of the one module or a system's without a module, never a
// torn or freed copy (the sanitizers' runs see any use of freed memory).
TEST(Threads, ModulePathIsWholeOrAbsentWhileOthersCreateAndRelease) {
    EntityModule entity("entity_full");
    const char* messageText = rovikif_test::LibraryErrorText();
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(12, entity.Path(), nullptr, nullptr, &text), 0);
    const PathAnswer created = AskModulePath(12);
    ASSERT_GT(created.length, 0);
    ASSERT_EQ(ReleaseSystem(12, &text), 12);

    constexpr int kRounds = 200;
    constexpr int kAskers = 3;
    std::atomic<int> workersDone{0};
    std::vector<std::string> failures(kAskers + 2);
    OnThreadsAtOnce(kAskers + 2, [&](int i) {
        if (i >= kAskers) {
            for (int round = 0; round < kRounds && failures[i].empty(); ++round) {
                char* own = nullptr;
                const int result =
                    CreateSystemFromPath(12, entity.Path().c_str(), nullptr, nullptr, &own);
                if (result != 0)
                    failures[i] = "creation answered " + std::to_string(result);
                const int releasedAnswer = ReleaseSystem(12, &own);
                // A creation of the other worker may have come between: a release of a system
                // released already answers 1.
                if (releasedAnswer != 12 && releasedAnswer != 1)
                    failures[i] = "release answered " + std::to_string(releasedAnswer);
            }
            workersDone.fetch_add(1);
            return;
        }
        while (workersDone.load() < 2 && failures[i].empty()) {
            const PathAnswer answer = AskModulePath(12);
            if (answer.length == 0) {
                failures[i] = WithoutAModule(answer, messageText);
                continue;
            }
            if (answer.length != created.length || answer.path != created.path ||
                answer.chosenBy != ROVIKIF_MODULE_OF_HOST || answer.text != nullptr)
                failures[i] = "answered " + std::to_string(answer.length) + " \"" + answer.path +
                              "\" (" + std::to_string(answer.chosenBy) + ")";
        }
    });
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
}

} // namespace
