// Files and directories: the free space of a volume, directory creation, the working
// directory, a shared stream, and the system's own notation of a path.
//
// Paths are Windows paths; the POSIX layer turns backslashes into slashes first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace VEKO_KALM {
namespace platform {

// GetDiskFreeSpaceExA: bytes available to the calling user on the volume holding the
// directory (null: the current directory). False when the query fails.
bool GetFreeBytesAvailable(const char* directory, std::uint64_t* bytes);

// CreateDirectoryA: creates one directory (not its parents). False on failure, with the
// reason in LastErrorCode() (last_error.h; 183 when it exists already).
bool CreateOneDirectory(const char* path);

// _mkdir: 0 when the directory was created, -1 otherwise.
int MakeDirectory(const char* path);

// _getcwd: the working directory into the buffer, or null when it does not fit or cannot be
// read.
char* GetWorkingDirectoryPath(char* buffer, int size);

// The path as the system's own programs write it: unchanged on Windows, backslashes turned
// into slashes on POSIX. For paths that leave the library (published variables, trace
// lines); inside it paths stay Windows paths.
std::string NativePath(const std::string& path);

// _fsopen(name, mode, _SH_DENYNO): a stream that other handles and processes may open for
// reading and writing while it is open here. Null on failure.
std::FILE* OpenSharedStream(const char* name, const char* mode);

} // namespace platform
} // namespace VEKO_KALM
