// The C interface of RovikIF for debugger hosts.
//
// A host names each target system by an integer id, creates it with CreateSystem or
// CreateSystemFromPath from the path of the system's entity module, and then calls the
// operations below; RovikIF passes each one to the module's entry point of the same purpose.
// Every function takes, as its last argument, the host's error-text out-parameter: null on
// return, the address of RovikIF's own message text, the address of its release text, or a
// text the entity module stored. It must not be null: RovikIF writes through it without a
// test, by design. The message text is written only by the two creation functions and
// reads the same until the next creation; the release text, which only ReleaseSystem hands
// out, reads the same until the next ReleaseSystem. No C++ exception leaves these
// functions: one raised inside is written to the trace and answered as the function says,
// or else as a system without a module is answered, with RovikIF's message text. The one
// unwinding that passes through them is the one that ends the calling thread (glibc's
// pthread_exit or an acted-on cancel, below): the thread ends, and the function never returns.
//
// Threads. Every function may be called from any thread at any time, on the same system or
// on different ones:
// - A call answers as it would alone. A call on a system that another thread is creating
//   answers as a system without a module until that creation has succeeded (the module's
//   CreateSystem returned without an error text), and as the created system from then on: it
//   never reaches a module whose CreateSystem has not returned, and a creation that fails is
//   never seen. A system already created answers as the created system while another
//   creation of it runs. A call on a system that another thread is releasing answers either
//   as the created system or as a system without a module.
// - Creations and releases of one system run one after another (a creation that comes while
//   the system is released waits for the release to end); those of different systems run
//   side by side, and calls on other systems never wait for them.
// - ReleaseSystem lets the calls already inside the system's module finish (calls that begin
//   after it answer as a system without a module), then calls the module's ReleaseSystem,
//   then unloads the module. A call that never returns (a module that hangs) therefore keeps
//   ReleaseSystem of that system waiting for ever; nothing else waits with it. A call whose
//   thread has ended is not waited for.
// - A module that calls back into RovikIF from inside a call may release its own system: the
//   release does not wait for the call it is made from, and the module is unloaded once that
//   call has returned. A creation or release of a system made from inside that system's own
//   CreateSystem or ReleaseSystem (on the same thread) answers 1 with the message text and
//   changes nothing; the other calls on the system made from inside its CreateSystem on the
//   same thread reach the module, before the creation has succeeded too.
// - The message text and the release text are one buffer each for the whole process, written
//   only when their contents change: a thread that reads the message text while another
//   thread's creation fails may read that creation's text, or a mix of it and the one before
//   while it is being written.
// - A thread may end inside a call: a module that calls pthread_exit (ExitThread on Windows),
//   or a host that cancels a thread (pthread_cancel, deferred) while it waits inside a module,
//   ends the thread there. The call never returns, and the system is released as usual
//   afterwards. Where the thread's stack is unwound (glibc), a creation whose thread ends
//   inside the module's CreateSystem is undone, and a release whose thread ends inside the
//   module's ReleaseSystem releases the system all the same. ExitThread unwinds nothing: a
//   creation or release that ends so is abandoned, and from the next creation or release of
//   that system on, the system answers as one without a module and its CreateSystem and
//   ReleaseSystem answer 1 with RovikIF's message text (as they do for the thread's own
//   callbacks). A cancel never acts inside RovikIF's own code (its waits and its trace records
//   are no cancellation points): it acts inside the module, or after the call has returned.
//   Asynchronous cancellation must not be enabled while a thread calls.
// - A fork (POSIX): the child's only thread is the one that forked, and the child may call
//   every function on every system as the parent could, with one exception: a system whose
//   creation or release another thread of the parent had under way is abandoned in the child,
//   as above. Calls that other threads of the parent had inside a module are not waited for.
//   RovikIF takes its own locks around the fork, so a fork waits for a module load or unload
//   under way on another thread; an entity module's own locks are the module's: one that
//   another thread of the parent held at the fork stays held in the child, and the module's
//   calls that need it wait for ever there.
// - The functions must not be called from a signal handler: a thread's first call allocates
//   the few bytes RovikIF keeps per thread, and creations and releases take locks. A handler
//   that interrupts a thread inside RovikIF holds up no other thread's call.
// - Where the system refuses the process-wide barrier that calls rely on (membarrier on
//   Linux; a sandbox may refuse it), every call fences itself instead, at a small cost per
//   call; the trace says so.
// A call on a thread for which RovikIF cannot get the few bytes it keeps per thread (memory
// exhausted) answers as a system without a module.
//
// CreateSystem takes a standard C++ string: a host that calls it must be built with the same
// compiler and standard library as RovikIF. Every other function takes C types only, and
// this header compiles as C without CreateSystem.
#ifndef ROVIKIF_H
#define ROVIKIF_H

#include "rovikif/rovikif_export.h"

#ifdef __cplusplus
#include <string>
extern "C" {
#else
#include <stdbool.h>
#endif

// Loads the entity module at modulePath for the system and calls its CreateSystem with the
// id and the two host values. Returns 1 when the module cannot be loaded, has no
// CreateSystem, or its CreateSystem raises a C++ exception (error text: RovikIF's message;
// the module is unloaded again), otherwise the module's result; when the module reports an
// error text, the module is unloaded again and the host sees RovikIF's message instead.
#ifdef __cplusplus
ROVIKIF_API int CreateSystem(int systemId, const std::string& modulePath, void* hostData1,
                             void* hostData2, char** errorText);
#endif

// CreateSystem with the path as a C text, for hosts of any language or compiler; a null
// path answers as an empty one.
ROVIKIF_API int CreateSystemFromPath(int systemId, const char* modulePath, void* hostData1,
                                     void* hostData2, char** errorText);

// What chose the module file of a system, as GetSystemModulePath answers it.
#define ROVIKIF_MODULE_NONE (-1)            /* the system has no module */
#define ROVIKIF_MODULE_OF_HOST 0            /* the path the host gave to the creation */
#define ROVIKIF_MODULE_OF_OVERRIDE 1        /* ROVIKIF_MODULE_OVERRIDE */
#define ROVIKIF_MODULE_OF_SYSTEM_OVERRIDE 2 /* the system's own ROVIKIF_MODULE_OVERRIDE_<id> */

// The file of the module that RovikIF loaded for the system, for a host that reaches the
// module's own exports beside RovikIF (it loads that file itself and gets the instance RovikIF
// holds) or shows which module serves it: ROVIKIF_MODULE_OVERRIDE and
// ROVIKIF_MODULE_OVERRIDE_<id> may have named another module than the host's path, and a bare
// name is searched for. The path is the loader's (absolute; on Windows in the ANSI code page,
// as LoadLibraryA takes names), copied while the system's creations and releases are held off,
// so that a release on another thread cannot free it meanwhile (the call waits for a creation
// or release of the system under way; one made from inside a call on the system, or from the
// module's own CreateSystem or ReleaseSystem, does not wait).
// Answers the path's length in bytes, without the terminating NUL, whether it fits or not:
// - buffer and size: when size is greater than the length, the path and its NUL are copied;
//   when size is at least 1 but not greater, buffer[0] is set to NUL and nothing else is
//   written (a path cut short could name another file); a null buffer, or a size of 0 or less,
//   is never written: GetSystemModulePath(id, NULL, 0, NULL, &text) asks for the length.
// - chosenBy, when not null, gets what chose the file (ROVIKIF_MODULE_OF_*).
// A system without a module (never created, its creation failed or not done yet, released;
// a module's call from inside its own ReleaseSystem) answers 0 with RovikIF's message text,
// an empty buffer (when size is at least 1) and ROVIKIF_MODULE_NONE in *chosenBy; a system's
// own CreateSystem calling it on the creating thread gets the module's file. Otherwise the
// error text is null.
ROVIKIF_API int GetSystemModulePath(int systemId, char* buffer, int size, int* chosenBy,
                                    char** errorText);

// Calls the module's ReleaseSystem, unloads the module and forgets the system. Returns 1
// when no module is loaded for the system (error text: RovikIF's message), 0 when the
// module has no ReleaseSystem (the system stays created), the module's result when it is
// negative, -1 when the module's ReleaseSystem raises a C++ exception (the system is
// released all the same), and otherwise the system id. So for system id 0 a release and a
// module without ReleaseSystem both answer 0, which the answer cannot tell apart; for
// system id 1 a release and a system without a module both answer 1, told apart by the
// error text (RovikIF's message for the latter); and for a negative system id a release
// answers a negative number, as a module's failure does. A text the module reports is
// copied into the release text before the module is unloaded, cut to 1023 characters; a
// raised exception puts "RovikIF: the entity module's ReleaseSystem failed: " and its
// message there ("unknown error" when it is not a standard exception), cut the same way.
ROVIKIF_API int ReleaseSystem(int systemId, char** errorText);

// The operations below are passed to the system's entity module, which gives them their
// meaning; RovikIF adds only the dispatch. Each one answers for two dispatch failures:
//   not loaded: the system has no module (never created, creation failed, or released);
//   missing:    the module does not export the entry point. The error text stays null.
// Otherwise the module's result and error text reach the host unchanged. The integer,
// boolean and pointer arguments are passed on untouched.

// Whether breakpoints need a size; *sizeRequired is 0 unless the module sets it.
// sizeRequired must not be null: RovikIF writes through it without a test, by design.
// Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int BreakpointSizeIsRequired(int systemId, int* sizeRequired, char** errorText);

// Prepares the debug units before the target runs.
// Not loaded: 0, error text null. Missing: 0.
ROVIKIF_API int RovikPreRun(int systemId, char** errorText);

// Whether the debug units can be reached whatever the target executes.
// Not loaded: false, RovikIF's message. Missing: false.
ROVIKIF_API bool CanAccessRegardlessOfExecution(int systemId, char** errorText);

// Whether the debug units can be reached while the target runs.
// Not loaded: false, RovikIF's message. Missing: false.
ROVIKIF_API bool CanAccessWhileRunning(int systemId, char** errorText);

// Converts a raw counter value; the module's 32-bit result is widened with its sign.
// The system id selects the module only. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API long long ConvertCounterValue(int systemId, int counter, void* value, char** errorText);

// Builds a macro of debug-unit settings. The system id selects the module only.
// Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int CreateMacro(int systemId, void* macro, int kind, void* value, char** errorText);

// Refreshes the halt state of the processor.
// Not loaded: 0, error text null. Missing: 0.
ROVIKIF_API int DSPHaltRefresh(int systemId, char** errorText);

// Disables every debug unit. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int DisableAllRovik(int systemId, char** errorText);

// Disables one debug unit. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int DisableRovik(int systemId, void* job, int unit, bool free, char** errorText);

// Enables every debug unit. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int EnableAllRovik(int systemId, char** errorText);

// Register index of an event counter. The system id selects the module only.
// Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int GetCounterRegIndex(int systemId, int counter, char** errorText);

// State of the debug logic. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int GetCurrentState(int systemId, int selector, char** errorText);

// Data-point mask of a debug unit. The system id selects the module only.
// Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int GetDPMask(int systemId, void* job, int comparator, void* mask, void* address,
                          char** errorText);

// Job number of the last processor stop.
// Not loaded: 0, error text null. Missing: 0.
ROVIKIF_API int GetStopCpuJobNumber(int systemId, char** errorText);

// Register index of a timer. The system id selects the module only.
// Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int GetTimerRegIndex(int systemId, int timer, char** errorText);

// Whether hardware breakpoints stop precisely (module entry point "HasPreciseHWBP").
// Not loaded: false, RovikIF's message. Missing: false.
ROVIKIF_API bool HasPreciseBP(int systemId, bool data, char** errorText);

// Whether a comparator's hardware breakpoint stops precisely (entry point "IsPreciseHWBP").
// Not loaded: false, RovikIF's message. Missing: false.
ROVIKIF_API bool IsPreciseBP(int systemId, int comparator, char** errorText);

// Programs a debug unit. The system id is the second argument.
// Not loaded: -1, RovikIF's message. Missing: 0.
ROVIKIF_API int ProgramRovik(void* job, int systemId, int access, void* unit, char** errorText);

// Programs a debug unit in detect mode. The system id is the second argument.
// Not loaded: -1, RovikIF's message. Missing: 0.
ROVIKIF_API int ProgramRovikInDetectMode(void* job, int systemId, int access, char** errorText);

// Programs a debug unit in test mode. The system id is the second argument.
// Not loaded: -1, RovikIF's message. Missing: 0.
ROVIKIF_API int ProgramRovikInTestMode(void* job, int systemId, int access, char** errorText);

// Reads an event counter. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int ReadCounterValue(int systemId, int counter, int part, void* value,
                                 char** errorText);

// Reads a timer. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int ReadTimerValue(int systemId, int timer, int part, void* value, char** errorText);

// Releases a debug unit, through the module's "ReleaseRovikForRestart" (with the restart
// flag) or else its "ReleaseRovik" (without it).
// Not loaded: 1, RovikIF's message. Missing (both): 0.
ROVIKIF_API int ReleaseRovik(int systemId, int unit, bool restart, char** errorText);

// Releases an emulation pin. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int ReleaseEmuPin(int systemId, int pin, char** errorText);

// Reserves an emulation pin. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int ReserveEmuPin(int systemId, int pin, void* owner, char** errorText);

// Resets the target system. Not loaded: 1, RovikIF's message. Missing: 0.
ROVIKIF_API int ResetSystem(int systemId, char** errorText);

// Tells the module that the memory map changed (entry point "UpdateMemoryMap"); writes a
// trace line first. Not loaded: 0, RovikIF's message. Missing: 0.
ROVIKIF_API int UpdateOnMemoryMapChange(int systemId, char** errorText);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // ROVIKIF_H
