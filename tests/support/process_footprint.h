// What this process holds: its memory and its loaded modules, for checks that repeated work
// leaves nothing behind.
#pragma once

#include <cstdint>
#include <string>

namespace rovikif_test {

// The memory the process holds, in bytes. Its private bytes on Windows; on Linux the bytes
// the allocator has handed out and not had back (the sanitizer's own count under a
// sanitizer, whose shadow and quarantine make resident sizes meaningless; the C library's
// count otherwise, which valgrind answers for its own allocator).
std::uint64_t MemoryInUse();

// The number of modules loaded in the process, the program itself included.
int LoadedModuleCount();

// Whether the module a host names "<dir>\<name>.dll" ("<dir>/<name>.dll" on POSIX, where
// the file is "<name>.so") is loaded in this process. Loads nothing.
bool ModuleIsLoaded(const std::string& hostPath);

// The path in the running platform's notation: under Wine, a build-tree path of the host's
// file system is reached through drive Z:.
std::string NativeBuildPath(const std::string& path);

} // namespace rovikif_test
