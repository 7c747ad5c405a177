// The process and thread ids and the process list on POSIX, from /proc.
#include "../processes.h"

#include "thread_ids.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace VEKO_KALM {
namespace platform {

namespace {

// A zombie has ended; Windows no longer lists a process in that state either.
bool HasEnded(const std::string& processDirectory) {
    std::FILE* stat = std::fopen((processDirectory + "/stat").c_str(), "r");
    if (stat == nullptr)
        return true;
    char state = '?';
    // The command name in parentheses may hold blanks; the state follows its last ')'.
    int c;
    int last = -1;
    long position = 0;
    while ((c = std::fgetc(stat)) != EOF) {
        if (c == ')')
            last = static_cast<int>(position);
        ++position;
    }
    if (last >= 0 && std::fseek(stat, last + 2, SEEK_SET) == 0) {
        c = std::fgetc(stat);
        if (c != EOF)
            state = static_cast<char>(c);
    }
    std::fclose(stat);
    return state == 'Z' || state == 'X';
}

// The calling thread's id, asked of the kernel once per thread: the locks read it on every
// entry and exit, and a system call each time would cost more than the rest of the lock.
// 0 means not asked yet; no thread has the id 0.
thread_local std::uint32_t cachedThreadId = 0;

// A forked child's only thread has an id of its own; the value cached in the parent
// thread that forked is not it.
const int forgetThreadIdInChild = ::pthread_atfork(nullptr, nullptr, [] { cachedThreadId = 0; });

} // namespace

void posix::ForgetThreadIdAfterFork() {
    cachedThreadId = 0;
}

std::uint32_t CurrentProcessId() {
    return static_cast<std::uint32_t>(::getpid());
}

std::uint32_t CurrentThreadId() {
    if (cachedThreadId == 0)
        cachedThreadId = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return cachedThreadId;
}

ProcessListing FindProcess(std::uint32_t processId) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr)
        return ProcessListing::Unavailable;
    ProcessListing result = ProcessListing::NotListed;
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || id != processId)
            continue;
        if (!HasEnded(std::string("/proc/") + entry->d_name))
            result = ProcessListing::Listed;
        break;
    }
    ::closedir(processes);
    return result;
}

} // namespace platform
} // namespace VEKO_KALM
