// A stand-in entity module for the tests. Every entry point of the operation list records
// the call it received and answers with what the test set up in the module's state.
// Variants of this source leave entry points out through TEST_ENTITY_WITHOUT_<name>
// definitions (TEST_ENTITY_WITHOUT_FORWARDED: every forwarded one).
#include "test_entity_control.h"

#include "OperationList.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

TestEntityState state;
// Calls on several threads record one at a time.
std::mutex recordLock;

#ifndef _WIN32
// A fork's child must not find the lock held by a thread that does not run there: the module
// takes it around a fork, as a module must keep its own locks (rovikif.h, Threads).
[[maybe_unused]] const int forkTakesRecordLock = ::pthread_atfork(
    [] { recordLock.lock(); }, [] { recordLock.unlock(); }, [] { recordLock.unlock(); });
#endif

// Matches no standard exception type.
struct EntityOwnFailure {
    int code;
};

const TestEntityBehaviour* FindBehaviour(const char* entryPoint) {
    for (int i = 0; i < state.behaviourCount; ++i) {
        if (std::strcmp(state.behaviours[i].entryPoint, entryPoint) == 0)
            return &state.behaviours[i];
    }
    return nullptr;
}

template <typename T> std::int64_t Widen(T value) {
    return static_cast<std::int64_t>(value);
}
template <typename T> std::int64_t Widen(T* value) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
}

// The one integer out-argument of the entry points is BreakpointSizeIsRequired's.
[[maybe_unused]] void StoreOutValue(int* value) {
    if (state.sizeRequiredSet && value != nullptr)
        *value = state.sizeRequiredValue;
}
template <typename T> void StoreOutValue(T) {}

void PassGate(const char* entryPoint) {
    if (state.gateClosed.load() == 0 || std::strcmp(state.gateEntryPoint, entryPoint) != 0)
        return;
    state.gateEntered.fetch_add(1);
    while (state.gateClosed.load() != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Ends the calling thread where it is: glibc unwinds its stack, Windows does not.
[[noreturn]] void EndThisThread() {
#ifdef _WIN32
    ::ExitThread(0);
#else
    ::pthread_exit(nullptr);
#endif
}

// The faults planted in the variants for rovik verify, each defined by TEST_ENTITY_FAULT_<name>,
// made before the call is recorded; `first` is the entry point's first argument.
[[maybe_unused]] void PlantedFault(const char* entryPoint, std::int64_t first, char** errorText) {
    [[maybe_unused]] const auto is = [&](const char* name) {
        return std::strcmp(entryPoint, name) == 0;
    };
#ifdef TEST_ENTITY_FAULT_CRASH_ON_INDEX
    // An index it never expected: a write through a null pointer.
    static int* volatile nowhere = nullptr;
    if (is("GetCounterRegIndex") && first == 65535)
        *nowhere = 1;
#endif
#ifdef TEST_ENTITY_FAULT_THREAD_AFTER_RELEASE
    // A worker started at the first creation that no release stops.
    static std::once_flag started;
    if (is("CreateSystem"))
        std::call_once(started, [] {
            std::thread([] {
                for (;;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }).detach();
        });
#endif
#ifdef TEST_ENTITY_FAULT_LEAK
    // 4 KiB kept at every creation and never given back (still reachable from the list).
    struct Kept {
        Kept* next;
        char bytes[4096];
    };
    static Kept* kept = nullptr;
    if (is("CreateSystem")) {
        Kept* block = new Kept;
        std::memset(block->bytes, 1, sizeof(block->bytes));
        block->next = kept;
        kept = block;
    }
#endif
#ifdef TEST_ENTITY_FAULT_TEXT_REUSED
    // One buffer for every text, written again at the next call on any system: the text a host
    // holds changes under it, as it would had the module freed it and the memory been reused.
    static char text[64];
    if (is("GetCurrentState")) {
        std::snprintf(text, sizeof(text), "test entity: no state of system %lld",
                      static_cast<long long>(first));
        *errorText = text;
    }
#endif
#ifdef TEST_ENTITY_FAULT_BLOCKS
    // A call that blocks for 30 s, on one value.
    if (is("GetTimerRegIndex") && first == 255)
        std::this_thread::sleep_for(std::chrono::seconds(30));
#endif
    (void)first;
    (void)errorText;
}

// Records the call, applies the configured error text, and answers the configured result.
template <typename... Args> int Answer(const char* entryPoint, char** errorText, Args... args) {
    const std::int64_t arguments[] = {Widen(args)..., 0};
    PlantedFault(entryPoint, arguments[0], errorText);
    PassGate(entryPoint);
    std::unique_lock<std::mutex> hold(recordLock);
    (StoreOutValue(args), ...);
    if (state.callCount < kTestEntityMaxCalls) {
        TestEntityCall& call = state.calls[state.callCount++];
        std::memset(&call, 0, sizeof(call));
        std::strncpy(call.entryPoint, entryPoint, sizeof(call.entryPoint) - 1);
        const std::int64_t values[] = {Widen(args)..., Widen(errorText)};
        call.argumentCount = static_cast<int>(sizeof...(Args)) + 1;
        for (int i = 0; i < call.argumentCount; ++i)
            call.arguments[i] = values[i];
        call.errorTextOnEntry = *errorText;
    }
    if (state.callback != nullptr && std::strcmp(state.callbackEntryPoint, entryPoint) == 0) {
        const std::int64_t values[] = {Widen(args)..., 0};
        const auto callback = state.callback;
        hold.unlock();
        return static_cast<int>(callback(values[0]));
    }
    const TestEntityBehaviour* behaviour = FindBehaviour(entryPoint);
    if (behaviour == nullptr)
        return 0;
    if (behaviour->endsThread) {
        // Windows' ending runs no destructor: the lock is given back first.
        hold.unlock();
        EndThisThread();
    }
    if (behaviour->storesText)
        *errorText = const_cast<char*>(behaviour->text);
    if (behaviour->throws == kTestEntityThrowsStandard)
        throw std::runtime_error(behaviour->throwMessage);
    if (behaviour->throws == kTestEntityThrowsOther)
        throw EntityOwnFailure{behaviour->result};
    return behaviour->result;
}

#ifdef TEST_ENTITY_PRESET_ENTRY_POINT
// A variant for tests that cannot reach the module's state (a run of rovik): from its load
// on, the entry point TEST_ENTITY_PRESET_ENTRY_POINT answers TEST_ENTITY_PRESET_RESULT, with a
// text when TEST_ENTITY_PRESET_TEXT is defined, or raises a std::runtime_error when
// TEST_ENTITY_PRESET_THROWS is.
#define TEST_ENTITY_STRING(x) TEST_ENTITY_STRING_(x)
#define TEST_ENTITY_STRING_(x) #x
[[maybe_unused]] const bool presetApplied = [] {
    TestEntityBehaviour& behaviour = state.behaviours[state.behaviourCount++];
    std::strncpy(behaviour.entryPoint, TEST_ENTITY_STRING(TEST_ENTITY_PRESET_ENTRY_POINT),
                 sizeof(behaviour.entryPoint) - 1);
    behaviour.result = TEST_ENTITY_PRESET_RESULT;
#ifdef TEST_ENTITY_PRESET_TEXT
    behaviour.storesText = true;
#ifdef TEST_ENTITY_PRESET_AWKWARD_TEXT
    // What a report must escape or keep: quotes, a backslash, control characters, a letter in
    // UTF-8 and bytes that are no UTF-8.
    std::strncpy(behaviour.text,
                 "test entity: \"quoted\" back\\slash\ttab\nline caf\xc3\xa9 \xff\xfe end",
                 sizeof(behaviour.text) - 1);
#else
    std::strncpy(behaviour.text, "test entity: the preset failure", sizeof(behaviour.text) - 1);
#endif
#endif
#ifdef TEST_ENTITY_PRESET_THROWS
    behaviour.throws = kTestEntityThrowsStandard;
    std::strncpy(behaviour.throwMessage, "test entity: the preset exception",
                 sizeof(behaviour.throwMessage) - 1);
#endif
    return true;
}();
#endif

template <typename EntryPoint> struct ResultOf;
template <typename R, typename... A> struct ResultOf<R (*)(A...)> { using Type = R; };

} // namespace

#define ENTRY extern "C" ROVIKIF_ENTITY_EXPORT

ENTRY TestEntityState* TestEntity_State() {
    return &state;
}

// ---- the entry points of the operation list ----------------------------------------------
//
// TEST_ENTITY_OMITS(name) is 1 when the variant defines TEST_ENTITY_WITHOUT_<name> (as 1, as
// a compile definition does), 0 otherwise. An entry point left out is still compiled, under
// another name and not exported, so that every definition is checked against the published
// entry-point type and a change of either breaks the build.
#define TEST_ENTITY_SECOND(a, b, ...) b
#define TEST_ENTITY_SECOND_OF(...) TEST_ENTITY_SECOND(__VA_ARGS__, 0, ~)
#define TEST_ENTITY_PROBE_1 ~, 1
#define TEST_ENTITY_IS_ONE(x) TEST_ENTITY_SECOND_OF(ROVIKIF_PP_CAT(TEST_ENTITY_PROBE_, x))
#define TEST_ENTITY_OMITS(name) TEST_ENTITY_IS_ONE(TEST_ENTITY_WITHOUT_##name)

#define TEST_ENTITY_LINKAGE_0 ENTRY
#define TEST_ENTITY_LINKAGE_1 [[maybe_unused]] static
#define TEST_ENTITY_NAME_0(name) name
#define TEST_ENTITY_NAME_1(name) Omitted_##name
#define TEST_ENTITY_NAME(name) ROVIKIF_PP_CAT(TEST_ENTITY_NAME_, TEST_ENTITY_OMITS(name))(name)

#define TEST_ENTITY_ENTRY_POINT(EntryPoint, PassedOn)                                              \
    ROVIKIF_PP_CAT(TEST_ENTITY_LINKAGE_, TEST_ENTITY_OMITS(EntryPoint))                            \
    ResultOf<RovikEntity_##EntryPoint##_fn>::Type TEST_ENTITY_NAME(EntryPoint)(                    \
        ROVIKIF_DECLARE_PARAMETERS(PassedOn), char** errorText) {                                  \
        return static_cast<ResultOf<RovikEntity_##EntryPoint##_fn>::Type>(                         \
            Answer(#EntryPoint, errorText, ROVIKIF_PASS_ARGUMENTS(PassedOn)));                     \
    }                                                                                              \
    static_assert(sizeof(RovikEntity_##EntryPoint##_fn{&TEST_ENTITY_NAME(EntryPoint)}) != 0,       \
                  "signature of " #EntryPoint);

#define ROVIKIF_LIFECYCLE_ENTRY_POINT(EntryPoint, PassedOn)                                        \
    TEST_ENTITY_ENTRY_POINT(EntryPoint, PassedOn)
#include "RovikOperations.def"

#ifndef TEST_ENTITY_WITHOUT_FORWARDED
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    TEST_ENTITY_ENTRY_POINT(EntryPoint, PassedOn)
#define ROVIKIF_FALLBACK_ENTRY_POINT(Export, EntryPoint, PassedOn)                                 \
    TEST_ENTITY_ENTRY_POINT(EntryPoint, PassedOn)
#include "RovikOperations.def"

#ifdef TEST_ENTITY_LEGACY_PRECISE_BP
// The names of the exports rather than of the entry points: RovikIF must not find them.
ENTRY bool HasPreciseBP(int systemId, bool flag, char** errorText) {
    return Answer("HasPreciseBP", errorText, systemId, flag) != 0;
}
ENTRY bool IsPreciseBP(int systemId, int kind, char** errorText) {
    return Answer("IsPreciseBP", errorText, systemId, kind) != 0;
}
#endif
#ifdef TEST_ENTITY_FAULT_BOOL_TWO
// The variant built without the generated CanAccessWhileRunning: a bool answered as the byte 2.
ENTRY unsigned char CanAccessWhileRunning(int systemId, char** errorText) {
    Answer("CanAccessWhileRunning", errorText, systemId);
    return 2;
}
#endif
#endif // TEST_ENTITY_WITHOUT_FORWARDED
