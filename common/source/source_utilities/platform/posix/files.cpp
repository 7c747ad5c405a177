// Directories, the working directory, shared streams and native paths on POSIX.
#include "../files.h"

#include "../last_error.h"
#include "path_notation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace VEKO_KALM {
namespace platform {

namespace {

std::uint32_t WindowsErrorFromErrno(int error) {
    switch (error) {
    case EEXIST:
        return kErrorAlreadyExists;
    case ENOENT:
    case ENOTDIR:
        return kErrorPathNotFound;
    default:
        return kErrorAccessDenied;
    }
}

} // namespace

bool CreateOneDirectory(const char* path) {
    if (::mkdir(posix::ToPosixPath(path).c_str(), 0777) == 0)
        return true;
    SetLastErrorCode(WindowsErrorFromErrno(errno));
    return false;
}

int MakeDirectory(const char* path) {
    return ::mkdir(posix::ToPosixPath(path).c_str(), 0777) == 0 ? 0 : -1;
}

char* GetWorkingDirectoryPath(char* buffer, int size) {
    if (size <= 0)
        return nullptr;
    return ::getcwd(buffer, static_cast<std::size_t>(size));
}

std::string NativePath(const std::string& path) {
    return posix::ToPosixPath(path.c_str());
}

std::FILE* OpenSharedStream(const char* name, const char* mode) {
    return std::fopen(posix::ToPosixPath(name).c_str(), mode);
}

} // namespace platform
} // namespace VEKO_KALM
