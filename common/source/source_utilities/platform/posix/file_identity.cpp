// An open file's identity on POSIX: its device and inode, from fstat.
#include "../file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace VEKO_KALM {
namespace platform {

bool IdentifyOpenFile(std::FILE* stream, FileIdentity& identity) {
    struct stat status = {};
    if (::fstat(::fileno(stream), &status) != 0)
        return false;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

bool EmptyOpenFile(std::FILE* stream) {
    if (std::fflush(stream) != 0)
        return false;
    struct stat status = {};
    if (::fstat(::fileno(stream), &status) != 0)
        return false;
    return !S_ISREG(status.st_mode) || ::ftruncate(::fileno(stream), 0) == 0;
}

} // namespace platform
} // namespace VEKO_KALM
