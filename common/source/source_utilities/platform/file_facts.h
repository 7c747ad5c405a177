// What a report says of a file: its path with every link resolved, its size and the time it
// was last written. Part of rovikif_platform_tools, never used by the library itself.
#pragma once

#include <cstdint>
#include <string>

namespace VEKO_KALM {
namespace platform {

struct FileFacts {
    // Absolute, every symbolic link (on Windows every link and junction) resolved, in the
    // system's own notation: "/home/me/x.so", "C:\build\x.dll".
    std::string path;
    std::uint64_t size = 0; // in bytes
    // The last write: whole seconds since 1970-01-01 00:00:00 UTC (earlier times negative).
    std::int64_t modified = 0;
};

// Reads the facts of the file at the path (a Windows path: on POSIX backslashes read as
// slashes). False when the file cannot be reached or its facts cannot be read.
bool ReadFileFacts(const char* path, FileFacts& facts);

} // namespace platform
} // namespace VEKO_KALM
