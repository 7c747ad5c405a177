// Directories, the working directory, shared streams and native paths on Windows.
#include "../files.h"

#include <direct.h>
#include <share.h>
#include <windows.h>

namespace VEKO_KALM {
namespace platform {

bool CreateOneDirectory(const char* path) {
    return ::CreateDirectoryA(path, nullptr) != 0;
}

int MakeDirectory(const char* path) {
    return ::_mkdir(path);
}

char* GetWorkingDirectoryPath(char* buffer, int size) {
    return ::_getcwd(buffer, size);
}

std::string NativePath(const std::string& path) {
    return path;
}

std::FILE* OpenSharedStream(const char* name, const char* mode) {
    return ::_fsopen(name, mode, _SH_DENYNO);
}

} // namespace platform
} // namespace VEKO_KALM
