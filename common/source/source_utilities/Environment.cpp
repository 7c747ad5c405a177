// Environment variables, the working directory and the process queries of the utility library.
#include "Environment.h"

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "source_utilities_error.h"
#include "uMutex.h"

#include <limits>
#include <map>

namespace VEKO_KALM {

namespace {

// The process-wide table of the last ReadEnvironmentVariable result of each thread, keyed by
// thread id. Entries are never removed, so a reference to one stays valid while other
// threads insert theirs; only the find-or-insert needs the lock, since each entry is written
// by its own thread alone.
class EnvironmentCache {
  public:
    std::string& EntryFor(std::uint32_t threadId) {
        const uMutexGuard guard(lock_);
        return entries_[threadId];
    }

  private:
    uMutex lock_;
    std::map<std::uint32_t, std::string> entries_;
};

EnvironmentCache environmentCache;

} // namespace

const char* ReadEnvironmentVariable(const char* name) {
    if (name == nullptr)
        throw source_utilities_error("failed set an environment variable name to null");
    char buffer[kEnvironmentValueSize];
    const std::uint32_t length = platform::GetEnvironmentValue(name, buffer, sizeof buffer);
    std::string& entry = environmentCache.EntryFor(platform::CurrentThreadId());
    // A length of the buffer's size or more is the room the value would need: read as empty.
    if (length == 0 || length >= sizeof buffer)
        entry.clear();
    else
        entry.assign(buffer, length);
    return entry.c_str();
}

int WriteEnvironmentVariable(const char* name, const char* value) {
    if (name == nullptr)
        throw source_utilities_error("failed set an environment variable name to null");
    if (value == nullptr)
        throw source_utilities_error("failed set an environment variable value to null");
    return platform::SetEnvironmentValue(name, value);
}

const char* GetWorkingDirectory(std::string& output) {
    char buffer[kWorkingDirectorySize];
    if (platform::GetWorkingDirectoryPath(buffer, kWorkingDirectorySize) == nullptr)
        throw source_utilities_error("failed to get current working directory");
    output = buffer;
    return output.c_str();
}

std::uint64_t GetCurrentPid() {
    return platform::CurrentProcessId();
}

std::uint64_t IsProcessRunning(std::uint64_t processId) {
    if (processId == 0 || processId > std::numeric_limits<std::uint32_t>::max())
        return 0;
    return platform::FindProcess(static_cast<std::uint32_t>(processId)) ==
                   platform::ProcessListing::Listed
               ? processId
               : 0;
}

} // namespace VEKO_KALM
