// The search for a module file and its opening with dlopen, as LoadLibraryA finds and
// loads it.
#include "module_files.h"

#include "../last_error.h"
#include "../module_search_mode.h"
#include "../modules.h"
#include "module_image.h"
#include "path_notation.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace VEKO_KALM {
namespace platform {

extern const char kPathListSeparator = ':';

namespace posix {

namespace {

std::string DirectoryOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;

// What the check of the calling thread's last module file found wrong, or null.
thread_local const char* lastFileProblem = nullptr;

// The file is checked before dlopen sees it: dlopen would map a truncated file and fault on
// it, and block in its open of a FIFO. The file may still change between the check and the
// load; see docs/faults.md.
void* Open(const char* file) {
    const ModuleFileProblem problem = CheckModuleFile(file);
    if (problem.error != 0) {
        lastFileProblem = problem.reason;
        SetLastErrorCode(problem.error);
        return nullptr;
    }
    void* handle = ::dlopen(file, kOpenFlags);
    if (handle == nullptr)
        SetLastErrorCode(LoadFailureCode(::dlerror()));
    return handle;
}

// Opens the file in the directory if it is there; false when it is not.
bool OpenIfPresent(const std::string& directory, const std::string& file, void** handle) {
    if (directory.empty())
        return false;
    const std::string path = directory + "/" + file;
    if (!IsFile(path))
        return false;
    *handle = Open(path.c_str());
    return true;
}

// The loader's own search (LD_LIBRARY_PATH, the run path, its cache, the system
// directories), the counterpart of the Windows system directories. False when it finds no
// such file; a file it found but could not load is the answer.
bool OpenThroughLoader(const std::string& file, void** handle) {
    *handle = ::dlopen(file.c_str(), kOpenFlags);
    if (*handle != nullptr)
        return true;
    const char* failure = ::dlerror();
    const std::string message = failure != nullptr ? failure : "";
    if (message.rfind(file + ": cannot open shared object file", 0) == 0)
        return false;
    SetLastErrorCode(LoadFailureCode(message.c_str()));
    return true;
}

// The places of the current mode in their order (module_search_mode.h): the safe search
// stops after the loader's default, so a file planted in the working directory or a PATH
// directory is never loaded.
void* SearchBareName(const std::string& file) {
    void* handle = nullptr;
    for (std::size_t i = 0; i < SearchedPlaces(); ++i) {
        switch (kSearchPlaces[i]) {
        case SearchPlace::kProgramDirectory:
            if (OpenIfPresent(ExecutableDirectory(), file, &handle))
                return handle;
            break;
        case SearchPlace::kLoaderDefault:
            if (OpenThroughLoader(file, &handle))
                return handle;
            break;
        case SearchPlace::kWorkingDirectory:
            if (OpenIfPresent(WorkingDirectory(), file, &handle))
                return handle;
            break;
        case SearchPlace::kPathDirectories:
            for (const std::string& directory : PathDirectories()) {
                if (OpenIfPresent(directory, file, &handle))
                    return handle;
            }
            break;
        }
    }
    SetLastErrorCode(kErrorModuleNotFound);
    return nullptr;
}

} // namespace

// Only a regular file ends the search, as only a file can be a module: a directory or a
// FIFO of the module's name is passed over.
bool IsFile(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string ExecutableDirectory() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", &path[0], path.size());
        if (length < 0)
            return std::string();
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return DirectoryOf(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string WorkingDirectory() {
    char* path = ::getcwd(nullptr, 0);
    if (path == nullptr)
        return std::string();
    std::string directory(path);
    std::free(path);
    return directory;
}

// The loader's file name for a module name: backslashes become slashes, a last component
// without a dot gets ".so", a trailing dot is dropped (it means "no extension").
std::string ModuleFileName(const char* name) {
    std::string file = std::strchr(name, '\\') != nullptr ? ToPosixPath(name) : std::string(name);
    const std::string::size_type slash = file.rfind('/');
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    const std::string::size_type dot = file.find('.', start);
    if (dot == std::string::npos)
        file += ".so";
    else if (!file.empty() && file.back() == '.')
        file.pop_back();
    return file;
}

void* OpenModuleFile(const char* name) {
    lastFileProblem = nullptr;
    // The mode is read at the process's first load, whatever that load names.
    SafeModuleSearch();
    // A path as the loader takes it (no backslash, an extension, no trailing dot) is opened
    // without a copy.
    const char* const slash = std::strrchr(name, '/');
    const char* const fileName = slash != nullptr ? slash + 1 : name;
    const std::size_t length = std::strlen(name);
    if (slash != nullptr && std::strchr(name, '\\') == nullptr &&
        std::strchr(fileName, '.') != nullptr && name[length - 1] != '.')
        return Open(name);
    const std::string file = ModuleFileName(name);
    if (file.find('/') == std::string::npos)
        return SearchBareName(file);
    return Open(file.c_str());
}

} // namespace posix

const char* LastModuleFileProblem() {
    return posix::lastFileProblem;
}

} // namespace platform
} // namespace VEKO_KALM
