// Control surface of the test entity module: one export that hands the test the module's
// state, a plain structure of fixed arrays, which the test reads back and sets up. No
// standard-library type crosses the module boundary: each Windows module has its own
// static runtime. A test reaches it by loading the same module by path, which yields the
// module instance that RovikIF holds.
#pragma once

#include "rovikif/rovikif_entity.h"

#include <atomic>
#include <cstdint>

extern "C" {

enum {
    kTestEntityMaxArguments = 6,
    kTestEntityNameSize = 48,
    kTestEntityMaxCalls = 256,
    kTestEntityMaxBehaviours = 64,
    kTestEntityTextSize = 4096 // room for texts longer than RovikIF's own buffers
};

// What an entry point raises after it has recorded its call and stored its text.
enum TestEntityThrow { kTestEntityNoThrow, kTestEntityThrowsStandard, kTestEntityThrowsOther };

// One call an entry point received: its name, its arguments (integers and booleans
// widened, pointers as their address), and the error-text pointer as it was on entry.
struct TestEntityCall {
    char entryPoint[kTestEntityNameSize];
    int argumentCount;
    std::int64_t arguments[kTestEntityMaxArguments];
    const char* errorTextOnEntry;
};

// How one entry point answers from now on: its result (0, or false, until set), the text
// it stores through its error-text argument (when storesText), and what it raises (a
// std::runtime_error with the message, or an exception of a type of the module's own that
// no standard type matches). With endsThread it ends the calling thread instead, once it has
// recorded its call: pthread_exit, or ExitThread on Windows.
struct TestEntityBehaviour {
    char entryPoint[kTestEntityNameSize];
    int result;
    bool storesText;
    char text[kTestEntityTextSize];
    int throws; // TestEntityThrow
    char throwMessage[kTestEntityTextSize];
    bool endsThread;
};

struct TestEntityState {
    int callCount;
    TestEntityCall calls[kTestEntityMaxCalls];
    int behaviourCount;
    TestEntityBehaviour behaviours[kTestEntityMaxBehaviours];
    // What BreakpointSizeIsRequired stores through its integer out-argument, when set.
    bool sizeRequiredSet;
    int sizeRequiredValue;
    // A mark on this instance of the module: a module that was really freed comes back
    // unmarked when it is loaded again.
    bool marked;
    // A gate for tests of calls in flight: while gateClosed is set, a call of the entry point
    // named gateEntryPoint counts itself in gateEntered and waits until it opens, in a sleep
    // that is a cancellation point (a cancelled thread ends there). Atomic integers, which have
    // no state of the runtime in them.
    char gateEntryPoint[kTestEntityNameSize];
    std::atomic<int> gateClosed;
    std::atomic<int> gateEntered;
    // A host function that the entry point named callbackEntryPoint calls, with its first
    // argument, after recording its call; its answer is the entry point's (a module calling
    // back into the library).
    char callbackEntryPoint[kTestEntityNameSize];
    long long (*callback)(long long firstArgument);
};

// The module's state, zero when the module is loaded.
typedef TestEntityState* (*TestEntity_State_fn)();
}
