// The free space of a volume on POSIX. The scripted test build links its own in its place.
#include "../files.h"

#include "path_notation.h"

#include <sys/statvfs.h>

#include <string>

namespace VEKO_KALM {
namespace platform {

bool GetFreeBytesAvailable(const char* directory, std::uint64_t* bytes) {
    struct statvfs volume;
    const std::string path =
        directory == nullptr ? std::string(".") : posix::ToPosixPath(directory);
    if (::statvfs(path.c_str(), &volume) != 0)
        return false;
    *bytes = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    return true;
}

} // namespace platform
} // namespace VEKO_KALM
