// Control surface of the test entity module: what a test reads back and sets up.
// A test reaches it by loading the same module by path, which yields the module instance
// that RovikIF holds.
#pragma once

#include "rovikif/rovikif_entity.h"

#include <cstdint>

extern "C" {

enum {
    kTestEntityMaxArguments = 6,
    kTestEntityNameSize = 48,
    kTestEntityMaxCalls = 256,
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

typedef int (*TestEntity_CallCount_fn)();
typedef const TestEntityCall* (*TestEntity_GetCall_fn)(int index);
typedef void (*TestEntity_Reset_fn)();
// Result that an entry point returns from now on (0, or false, until set).
typedef void (*TestEntity_SetResult_fn)(const char* entryPoint, int result);
// Text that an entry point stores through its error-text argument from now on (none until
// set; null clears). The text is copied into the module's own storage, cut to
// kTestEntityTextSize - 1 characters.
typedef void (*TestEntity_SetErrorText_fn)(const char* entryPoint, const char* text);
// Whether an entry point raises from now on: a std::runtime_error with the message, or an
// exception of a type of the module's own that no standard type matches.
typedef void (*TestEntity_SetThrow_fn)(const char* entryPoint, int kind, const char* message);
// A mark on this instance of the module that TestEntity_Reset leaves alone: a module that
// was really freed comes back unmarked when it is loaded again.
typedef void (*TestEntity_Mark_fn)();
typedef bool (*TestEntity_IsMarked_fn)();
// Value that BreakpointSizeIsRequired stores through its integer out-argument (none until set).
typedef void (*TestEntity_SetSizeRequired_fn)(int value);
}
