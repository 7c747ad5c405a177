// Which file an open stream writes or reads, whatever path opened it: two streams are on one
// file when their identities are equal, however the paths were spelt (".", "..", symbolic
// links, and on Windows letter case and short names). Part of rovikif_platform_tools, never
// used by the library itself.
#pragma once

#include <cstdint>
#include <cstdio>

namespace VEKO_KALM {
namespace platform {

struct FileIdentity {
    std::uint64_t volume = 0; // POSIX: the device; Windows: the volume's serial number
    std::uint64_t file = 0;   // POSIX: the inode; Windows: the file index

    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && file == other.file;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the file open as the stream. False when the system tells none (on Windows
// a console or a pipe, whose handles have no file index).
bool IdentifyOpenFile(std::FILE* stream, FileIdentity& identity);

// Empties the file open as the stream (for writing, in append mode so that what follows
// lands from its start), so that it can be written anew without being opened again: a file
// on a disk is cut to no bytes; a terminal, a pipe or a device has nothing to cut. False when
// the cut fails.
bool EmptyOpenFile(std::FILE* stream);

} // namespace platform
} // namespace VEKO_KALM
