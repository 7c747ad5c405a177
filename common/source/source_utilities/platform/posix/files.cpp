#include "../platform.h"
#include "last_error.h"

#include <sys/stat.h>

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

std::string NativePath(const std::string& path) {
    return posix::ToPosixPath(path.c_str());
}

std::FILE* OpenSharedStream(const char* name, const char* mode) {
    return std::fopen(posix::ToPosixPath(name).c_str(), mode);
}

void WriteDebuggerOutput(const char* text) {
    std::fputs(text, stderr);
}

} // namespace platform
} // namespace VEKO_KALM
