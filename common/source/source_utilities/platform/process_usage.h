// What the calling process holds: the bytes its heap has handed out and not taken back, its
// open descriptors (handles on Windows) and its threads, with the ids of the threads. For the
// host tools' measures of a module over many creations; part of rovikif_platform_tools.
#pragma once

#include <cstdint>
#include <vector>

namespace VEKO_KALM {
namespace platform {

struct ProcessUsage {
    // The heap's bytes in use: a sanitizer's own count where one runs, else glibc's
    // mallinfo2; on Windows the busy blocks of every heap of the process.
    bool heapKnown = false;
    std::uint64_t heapBytes = 0;
    // Open file descriptors (/proc/self/fd), or the process's handle count; -1 when unknown.
    long descriptors = -1;
    // Threads of the process; -1 when unknown.
    long threads = -1;
};

ProcessUsage CurrentProcessUsage();

// The ids of the process's threads (as CurrentThreadId answers them), in no order; empty
// when they cannot be listed.
std::vector<std::uint32_t> ProcessThreadIds();

} // namespace platform
} // namespace VEKO_KALM
