// Helpers shared by the tests: paths of built artefacts in the running platform's own
// notation, temporary directories, and child processes.
#pragma once

#include "temp_directory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rovikif_test {

// Full path of a test entity module, "<dir>\<name>.dll" on Windows (with a drive letter)
// and "<dir>/<name>.dll" on POSIX, where the loader turns ".dll" into ".so".
std::string EntityPath(const std::string& name);

// Copies a built test entity module into the directory as the module "<name>" (the file
// "<name>.dll", or "<name>.so" on POSIX); returns the copy's path as a host names it,
// "<directory><separator><name>.dll".
std::string CopyEntity(const std::string& variant, const std::string& directory,
                       const std::string& name);

// Full path of the built library file (RovikIF.dll, librovikif.so).
std::string LibraryPath();

// Makes a FIFO at the path; false where the platform has none (Windows) or it fails.
bool MakeFifo(const std::string& path);

// Full path of an executable built beside the tests, without its extension.
std::string ProgramPath(const std::string& name);

// Makes the directory the working directory; the former one is restored when destroyed.
class WorkingDirectoryChange {
  public:
    explicit WorkingDirectoryChange(const std::string& directory);
    ~WorkingDirectoryChange();
    WorkingDirectoryChange(const WorkingDirectoryChange&) = delete;
    WorkingDirectoryChange& operator=(const WorkingDirectoryChange&) = delete;

  private:
    std::string previous_;
};

// The platform's path separator.
char Separator();

// Sets an environment variable of this process (an empty value removes it); false on
// failure.
bool SetEnvironment(const std::string& name, const std::string& value);

// The name the loader is given for a module a host names "<name>.dll": the path without its
// ".dll" (the platform layer adds the extension of its own system).
std::string LoaderName(const std::string& hostPath);

// The file the loader opens for a module a host names "<name>.dll": that file on Windows,
// "<name>.so" on POSIX.
std::string NativeFile(const std::string& hostPath);

// The path with every slash turned into a backslash, as the library writes paths. On POSIX
// the platform layer turns them back into slashes when it touches the disk.
std::string Backslashed(std::string path);
// The path with every backslash turned into the platform's separator, as a user of this
// system reads a path.
std::string InNativeNotation(std::string path);

// What a text-mode stream stores for the text: each LF as CR LF on Windows, as it is
// elsewhere.
std::string InTextMode(const std::string& text);
// What a text-mode stream reads back from the stored contents: each CR LF as LF on Windows.
std::string FromTextMode(const std::string& contents);
// Reads a file written through a text-mode stream, with its line ends as LF.
std::string ReadTextFile(const std::string& path);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes a whole file, replacing it.
void WriteFile(const std::string& path, const std::string& contents);
bool FileExists(const std::string& path);

// Limits the size of every file this process writes (RLIMIT_FSIZE), as a disk that fills
// up does: a write beyond it fails with EFBIG, and the signal that would end the process is
// ignored. False where the platform has no such limit (Windows).
bool LimitFileSize(unsigned long long bytes);

// Whether this process runs under valgrind, which preloads its own library into the programs
// it runs.
bool UnderValgrind();

// Runs a command line through the system's command interpreter and waits for it; returns
// its exit status as std::system gives it.
int RunCommand(const std::string& commandLine);

// A program started directly (no command interpreter) whose process id stays reserved until
// the object goes, after the program has ended too: Windows keeps an id while a handle on
// the process is open, POSIX while the child is not reaped. Ids are reused, under Wine
// within seconds, so a test that looks up an ended child by its id needs this. The
// destructor ends a child that still runs.
class ChildProcess {
  public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    std::uint32_t Id() const { return id_; }
    // Waits for the program to end and returns its exit code (-1 if it did not start or
    // ended by a signal); the id stays reserved.
    int Wait();

  private:
    std::uint32_t id_ = 0;
    bool ended_ = false;
    int exitCode_ = -1;
#ifdef _WIN32
    void* process_ = nullptr;
#endif
};

} // namespace rovikif_test
