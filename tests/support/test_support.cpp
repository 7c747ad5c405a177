// Paths of built artefacts, temporary directories, files, environment and child processes.
#include "test_support.h"

#include "test_library_path.h"
#include "test_paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this. Passed to posix_spawn below, it gives a child
// the parent's current environment, including what SetEnvironment changed.
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace rovikif_test {

namespace {

// Build-tree paths come from CMake with forward slashes; Windows code gets them in its own
// notation, on the drive through which Wine shows the host's file system.
std::string Native(const std::string& path) {
#ifdef _WIN32
    const std::string converted = Backslashed(path);
    // "C:/build/x" becomes "C:\build\x", and "/build/x" becomes "Z:\build\x". The size test keeps
    // an empty or one-character path from being indexed past its end.
    return converted.size() > 1 && converted[1] == ':' ? converted : "Z:" + converted;
#else
    return path;
#endif
}

} // namespace

char Separator() {
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
}

std::string LoaderName(const std::string& hostPath) {
    // Cuts four characters without looking at them, so the path must end in ".dll": "/t/a.dll"
    // gives "/t/a".
    return hostPath.substr(0, hostPath.size() - 4);
}

std::string NativeFile(const std::string& hostPath) {
#ifdef _WIN32
    return hostPath;
#else
    return LoaderName(hostPath) + ".so";
#endif
}

std::string Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

std::string InNativeNotation(std::string path) {
    for (char& c : path) {
        if (c == '\\')
            c = Separator();
    }
    return path;
}

std::string InTextMode(const std::string& text) {
#ifdef _WIN32
    std::string stored;
    for (char c : text) {
        // A CR already before the LF is not looked for: "a\r\n" is stored as "a\r\r\n", which
        // FromTextMode turns back into "a\r\n".
        if (c == '\n')
            stored += '\r';
        stored += c;
    }
    return stored;
#else
    return text;
#endif
}

std::string FromTextMode(const std::string& contents) {
#ifdef _WIN32
    std::string text;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR, or one that ends the contents,
        // stays. The bound is tested before the next character is read.
        if (!(contents[i] == '\r' && i + 1 < contents.size() && contents[i + 1] == '\n'))
            text += contents[i];
    }
    return text;
#else
    return contents;
#endif
}

std::string ReadTextFile(const std::string& path) {
    return FromTextMode(ReadFile(path));
}

std::string EntityPath(const std::string& name) {
    return Native(std::string(ROVIKIF_TEST_ENTITY_DIR) + "/" + name + ".dll");
}

std::string CopyEntity(const std::string& variant, const std::string& directory,
                       const std::string& name) {
#ifdef _WIN32
    const std::string extension = ".dll";
#else
    const std::string extension = ".so";
#endif
    const std::string copy = directory + Separator() + name + ".dll";
    // Both names are a host's ".dll" names, so NativeFile maps each to the file on disk. A failed
    // copy throws; a copy left from an earlier call is replaced.
    fs::copy_file(NativeFile(EntityPath(variant)), NativeFile(copy),
                  fs::copy_options::overwrite_existing);
    return copy;
}

bool SetEnvironment(const std::string& name, const std::string& value) {
#ifdef _WIN32
    return ::SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str()) != 0;
#else
    return value.empty() ? ::unsetenv(name.c_str()) == 0
                         : ::setenv(name.c_str(), value.c_str(), 1) == 0;
#endif
}

std::string LibraryPath() {
    return Native(ROVIKIF_LIBRARY_FILE);
}

bool MakeFifo(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

std::string ProgramPath(const std::string& name) {
    return Native(std::string(ROVIKIF_TEST_BIN_DIR) + "/" + name);
}

WorkingDirectoryChange::WorkingDirectoryChange(const std::string& directory)
    : previous_(fs::current_path().string()) {
    // This overload throws when the directory cannot be entered. The destructor then never runs,
    // and the working directory is still the former one.
    fs::current_path(directory);
}

WorkingDirectoryChange::~WorkingDirectoryChange() {
    std::error_code ignored;
    // An exception leaving a destructor would end the process, so a failed return is dropped.
    fs::current_path(previous_, ignored);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    // A file that did not open adds nothing here, so the caller cannot tell it from an empty one.
    contents << in.rdbuf();
    return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

bool FileExists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool UnderValgrind() {
    const char* const preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::string(preload).find("vgpreload") != std::string::npos;
}

bool LimitFileSize(unsigned long long bytes) {
#ifdef _WIN32
    (void)bytes;
    return false;
#else
    // Must precede the limit: the signal's default action ends the process. Children inherit both
    // the ignored signal and the limit.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    // Only the soft limit changes. The hard one stays as read, and a size above it makes setrlimit
    // fail.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
#endif
}

int RunCommand(const std::string& commandLine) {
#ifdef _WIN32
    // cmd.exe strips one pair of outer quotes from the line it is given.
    return std::system(("\"" + commandLine + "\"").c_str());
#else
    // On Linux this is a wait status, not the bare exit code: a command that exits with 3 gives
    // 768.
    return std::system(commandLine.c_str());
#endif
}

#ifdef _WIN32

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    // The quotes keep a path or argument with spaces in one piece. Nothing is escaped, so
    // arguments must hold no quotes and not end in a backslash.
    std::string commandLine = "\"" + program + "\"";
    for (const std::string& argument : arguments)
        commandLine += " \"" + argument + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION created{};
    // With no application name given, the system takes the program from the first quoted word and
    // adds ".exe" if it has no extension.
    if (!::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &created)) {
        // Lets Wait return -1 at once, without a handle to wait on.
        ended_ = true;
        return;
    }
    ::CloseHandle(created.hThread);
    process_ = created.hProcess;
    id_ = created.dwProcessId;
}

ChildProcess::~ChildProcess() {
    if (process_ == nullptr)
        return;
    if (!ended_)
        ::TerminateProcess(process_, 1);
    ::CloseHandle(process_);
}

int ChildProcess::Wait() {
    if (!ended_) {
        ::WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(process_, &code))
            exitCode_ = static_cast<int>(code);
        ended_ = true;
    }
    return exitCode_;
}

#else

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, which must stay unchanged until the spawn has
    // returned.
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        ended_ = true;
        return;
    }
    id_ = static_cast<std::uint32_t>(child);
}

ChildProcess::~ChildProcess() {
    // The program never started. Going on would be harmful: to kill and waitpid, 0 means the
    // caller's whole process group.
    if (id_ == 0)
        return;
    // A child that Wait saw end is still a zombie, so it needs no signal, but the waitpid below
    // must reap it, which frees its id.
    if (!ended_)
        ::kill(static_cast<pid_t>(id_), SIGKILL);
    int ignored = 0;
    ::waitpid(static_cast<pid_t>(id_), &ignored, 0);
}

int ChildProcess::Wait() {
    if (!ended_) {
        // WNOWAIT leaves the child a zombie, which keeps its id.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(id_), &info, WEXITED | WNOWAIT) != 0) {
            // An interrupted wait is tried again. After another error ended_ stays false, so the
            // destructor still sends its signal.
            if (errno != EINTR)
                return exitCode_;
        }
        // For a child ended by a signal si_status holds the signal's number, so exitCode_ keeps
        // its -1.
        if (info.si_code == CLD_EXITED)
            exitCode_ = info.si_status;
        ended_ = true;
    }
    return exitCode_;
}

#endif

} // namespace rovikif_test
