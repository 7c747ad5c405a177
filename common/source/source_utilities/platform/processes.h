// Processes and threads: the ids of the calling process and thread, and whether a process
// is running.
#pragma once

#include <cstdint>

namespace VEKO_KALM {
namespace platform {

std::uint32_t CurrentProcessId();
std::uint32_t CurrentThreadId();

// Outcome of a walk over the system's process list.
enum class ProcessListing { Listed, NotListed, Unavailable };

// Walks the system's process list (a Toolhelp snapshot on Windows) looking for the id.
ProcessListing FindProcess(std::uint32_t processId);

} // namespace platform
} // namespace VEKO_KALM
