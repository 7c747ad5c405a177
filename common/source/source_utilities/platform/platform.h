// The operating-system seam of the utility library.
//
// Everything outside this folder reaches the operating system only through these functions.
// Each one does a single job and reports it the way the Windows service it is named after
// does: the Windows implementation is a thin layer over that service, the POSIX one
// reproduces the behaviour callers rely on (Windows error numbers, backslash paths, the
// environment-query results).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace VEKO_KALM {
namespace platform {

// Windows error numbers that the POSIX layer reports as well.
constexpr std::uint32_t kErrorModuleNotFound = 126;
constexpr std::uint32_t kErrorProcNotFound = 127;
constexpr std::uint32_t kErrorBadModuleFormat = 193;
constexpr std::uint32_t kErrorAlreadyExists = 183;
constexpr std::uint32_t kErrorPathNotFound = 3;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorAccessDenied = 5;

// ---- dynamic modules -------------------------------------------------------------------

// An opaque module: the HMODULE on Windows; on POSIX our own record of the loaded module.
using ModuleHandle = void*;

// Loads a module by name (LoadLibraryA). A last path component without an extension gets
// the platform's default one; a trailing dot means "no extension". A name without a path
// separator is searched for: the executable's directory, the loader's default (the system
// directories on Windows), the working directory, each PATH directory. Null on failure,
// with the reason in LastErrorCode(): 126 the module or one of its dependencies not found,
// 127 an import not found, 193 not a module (on POSIX also a file that is not a regular
// one, or whose headers or segments the file does not hold whole), 5 a directory.
ModuleHandle LoadModule(const char* name);

// Words for what the calling thread's last failed LoadModule found wrong with the file
// before the system loader saw it, as a clause ("the path names a directory", "a loadable
// segment runs past the end of the file (cut short?)", ...); null when it found nothing, and always
// on Windows, whose loader tells no more than its error number.
const char* LastModuleFileProblem();

// Address of an entry point that the module itself exports, never one of a module it
// depends on (GetProcAddress), or null (last error 127).
void* FindEntryPoint(ModuleHandle module, const char* name);

// Drops one reference to the module.
void UnloadModule(ModuleHandle module);

// The calling thread's last error code, in Windows numbering.
std::uint32_t LastErrorCode();

// Sets the calling thread's last error code (SetLastError).
void SetLastErrorCode(std::uint32_t code);

// ---- environment -------------------------------------------------------------------------

// GetEnvironmentVariableA: copies the value and returns its length; returns 0 when the
// variable is unset or empty; when the buffer is too small returns the size needed
// (terminator included) and leaves the buffer's contents unspecified.
std::uint32_t GetEnvironmentValue(const char* name, char* buffer, std::uint32_t size);

// SetEnvironmentVariableA: non-zero on success. Visible to processes started afterwards.
int SetEnvironmentValue(const char* name, const char* value);

// Removes the variable from the environment; non-zero on success.
int RemoveEnvironmentValue(const char* name);

// ---- working directory -------------------------------------------------------------------

// _getcwd: the directory into the buffer, or null when it does not fit or cannot be read.
char* GetWorkingDirectoryPath(char* buffer, int size);

// ---- processes and threads -------------------------------------------------------------

std::uint32_t CurrentProcessId();
std::uint32_t CurrentThreadId();

// Outcome of a walk over the system's process list.
enum class ProcessListing { Listed, NotListed, Unavailable };

// Walks the system's process list (a Toolhelp snapshot on Windows) looking for the id.
ProcessListing FindProcess(std::uint32_t processId);

// Whether a thread of this process with the id is running. A thread that has ended may
// still be reported running when a new thread took its id.
bool ThreadIsRunning(std::uint32_t threadId);

// Makes every thread of the process pass a full memory barrier before it returns
// (membarrier on Linux, FlushProcessWriteBuffers on Windows), so that a thread whose reads
// and writes are ordered only against the compiler is ordered against the caller. False
// when the system cannot (an old kernel; Wine, where the call does nothing): the threads
// must then fence themselves. Ask ProcessWideBarrierWorks once first.
bool ProcessWideBarrierWorks();
void ProcessWideBarrier();

// ---- recursive lock ----------------------------------------------------------------------

// A recursive lock (a critical section on Windows). The storage lives inside the object
// so that creating one allocates nothing.
class RecursiveLock {
  public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Enter();
    void Leave();

  private:
    alignas(16) unsigned char storage_[64];
};

// ---- time ----------------------------------------------------------------------------

// Local time as GetLocalTime reports it.
struct LocalTime {
    int year;         // full year
    int month;        // 1-12
    int dayOfWeek;    // 0-6, 0 for Sunday
    int day;          // 1-31
    int hour;         // 0-23
    int minute;       // 0-59
    int second;       // 0-59
    int milliseconds; // 0-999
};

LocalTime GetLocalTime();

// ---- file system ---------------------------------------------------------------------
//
// Paths are Windows paths; the POSIX layer turns backslashes into slashes first.

// GetDiskFreeSpaceExA: bytes available to the calling user on the volume holding the
// directory (null: the current directory). False when the query fails.
bool GetFreeBytesAvailable(const char* directory, std::uint64_t* bytes);

// CreateDirectoryA: creates one directory (not its parents). False on failure, with the
// reason in LastErrorCode() (183 when it exists already).
bool CreateOneDirectory(const char* path);

// _mkdir: 0 when the directory was created, -1 otherwise.
int MakeDirectory(const char* path);

// The path as the system's own programs write it: unchanged on Windows, backslashes turned
// into slashes on POSIX. For paths that leave the library (published variables, trace lines);
// inside it paths stay Windows paths.
std::string NativePath(const std::string& path);

// _fsopen(name, mode, _SH_DENYNO): a stream that other handles and processes may open for
// reading and writing while it is open here. Null on failure.
std::FILE* OpenSharedStream(const char* name, const char* mode);

// ---- debugger output -------------------------------------------------------------------

// OutputDebugStringA; standard error on POSIX.
void WriteDebuggerOutput(const char* text);

// ---- host tools: module inspection and the console ------------------------------------
//
// Services of the host tools, never used by the library itself.

// The names a loaded module itself exports (its ELF dynamic symbol table, or its PE export
// directory), in table order; never a name that only a module it depends on exports. False
// when the module's tables cannot be read.
bool ListModuleExports(ModuleHandle module, std::vector<std::string>& names);

// Full path of the running program's file, in the platform's notation; empty when unknown.
std::string ProgramFilePath();

// Whether standard input is a terminal (console).
bool StandardInputIsTerminal();

// Takes the terminal of standard input out of its line mode (its own line editing, end-of-file
// key and echo), so that keys typed from now on reach the program as they are, as a line
// editor needs; the editor then sets its own mode and restores the line mode it found when
// it started. Nothing unless standard input and output are a terminal in line mode with
// echo (where the editor edits), and nothing on Windows.
void TakeTerminalOutOfLineMode();

// From now on the user's interrupt (Ctrl-C) no longer ends the program: it is recorded, and
// ReadStandardInput returns on it.
void CatchInterrupt();

// Whether an interrupt came since CatchInterrupt.
bool Interrupted();

enum class InputRead { kRead, kEnd, kInterrupted };

// Reads from standard input what is at hand, at least one byte and at most `capacity`,
// waiting for it; `count` is the number read. kInterrupted once an interrupt came since
// CatchInterrupt, whatever the moment: before the call, or while it waits. kEnd at end of
// input or when it cannot be read.
InputRead ReadStandardInput(char* buffer, std::size_t capacity, std::size_t& count);

} // namespace platform
} // namespace VEKO_KALM
