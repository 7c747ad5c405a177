// A module file's exports read from the file before anything loads it, where LoadLibraryA
// would find the file.
#include "../module_exports.h"

#include "../last_error.h"
#include "pe_exports.h"

#include <windows.h>

namespace VEKO_KALM {
namespace platform {

namespace {

class HandleBytes final : public WindowedBytes {
  public:
    HandleBytes(HANDLE file, std::uint64_t size) : WindowedBytes(size), file_(file) {}

  protected:
    bool ReadFile(std::uint64_t offset, void* buffer, std::size_t size) override {
        auto* bytes = static_cast<unsigned char*>(buffer);
        std::size_t count = 0;
        while (count < size) {
            OVERLAPPED at = {};
            const std::uint64_t position = offset + count;
            at.Offset = static_cast<DWORD>(position);
            at.OffsetHigh = static_cast<DWORD>(position >> 32);
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - count, 1u << 30));
            DWORD read = 0;
            if (!::ReadFile(file_, bytes + count, wanted, &read, &at) || read == 0)
                return false;
            count += read;
        }
        return true;
    }

  private:
    HANDLE file_;
};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// LoadLibraryA's file name: ".dll" added to a last component without an extension, a
// trailing dot dropped (it means "no extension").
std::string ModuleFileName(const char* name) {
    std::string file = name;
    std::string::size_type start = file.find_last_of("\\/");
    start = start == std::string::npos ? 0 : start + 1;
    if (file.find('.', start) == std::string::npos)
        file += ".dll";
    else if (!file.empty() && file.back() == '.')
        file.pop_back();
    return file;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string Directory(UINT(WINAPI* query)(LPSTR, UINT)) {
    char path[MAX_PATH + 1];
    const UINT length = query(path, sizeof path);
    return length == 0 || length >= sizeof path ? std::string() : std::string(path, length);
}

std::string ProgramDirectory() {
    char path[MAX_PATH + 1];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string directory(path, length);
    const std::string::size_type separator = directory.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : directory.substr(0, separator);
}

std::string WorkingDirectory() {
    char path[MAX_PATH + 1];
    const DWORD length = ::GetCurrentDirectoryA(sizeof path, path);
    return length == 0 || length >= sizeof path ? std::string() : std::string(path, length);
}

std::vector<std::string> PathDirectories() {
    std::vector<std::string> directories;
    const DWORD needed = ::GetEnvironmentVariableA("PATH", nullptr, 0);
    if (needed == 0)
        return directories;
    std::string value(needed, '\0');
    const DWORD length = ::GetEnvironmentVariableA("PATH", &value[0], needed);
    value.resize(length < needed ? length : 0);
    std::string::size_type start = 0;
    while (start <= value.size()) {
        std::string::size_type end = value.find(';', start);
        if (end == std::string::npos)
            end = value.size();
        if (end > start)
            directories.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return directories;
}

bool FindInDirectory(std::string directory, const std::string& file, std::string& path) {
    if (directory.empty())
        return false;
    if (!IsSeparator(directory.back()))
        directory += '\\';
    if (!IsFile(directory + file))
        return false;
    path = directory + file;
    return true;
}

} // namespace

// The standard search order of a desktop program with safe search on: a module of the name
// loaded already, the program's directory, the system directory, the 16-bit system
// directory, the Windows directory, the working directory, PATH.
bool FindModuleFile(const char* name, std::string& file) {
    const std::string fileName = ModuleFileName(name);
    file = fileName;
    if (fileName.find_first_of("\\/") != std::string::npos)
        return ::GetFileAttributesA(fileName.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (HMODULE loaded = ::GetModuleHandleA(fileName.c_str())) {
        const std::string path = LoadedModuleFile(loaded);
        if (!path.empty()) {
            file = path;
            return true;
        }
    }
    const std::string windows = Directory(&::GetWindowsDirectoryA);
    const std::string places[] = {ProgramDirectory(), Directory(&::GetSystemDirectoryA),
                                  windows.empty() ? std::string() : windows + "\\System", windows,
                                  WorkingDirectory()};
    for (const std::string& directory : places) {
        if (FindInDirectory(directory, fileName, file))
            return true;
    }
    for (const std::string& directory : PathDirectories()) {
        if (FindInDirectory(directory, fileName, file))
            return true;
    }
    file = fileName;
    return false;
}

ModuleFileExports ReadModuleFileExports(const char* path) {
    ModuleFileExports result;
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        result.error = kErrorAccessDenied;
        result.problem = "the path names a directory";
        return result;
    }
    HANDLE file =
        ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        result.error = missing ? kErrorModuleNotFound : kErrorAccessDenied;
        result.problem = missing ? "the file is missing" : "the file cannot be opened";
        return result;
    }
    LARGE_INTEGER size;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &size)) {
        ::CloseHandle(file);
        result.error = kErrorBadModuleFormat;
        result.problem = "the path names no regular file";
        return result;
    }
    HandleBytes bytes(file, static_cast<std::uint64_t>(size.QuadPart));
    const ExportsProblem problem = win32::ReadPeExports(bytes, result.names);
    ::CloseHandle(file);
    if (problem.notAModule)
        result.error = kErrorBadModuleFormat;
    result.problem = problem.reason;
    return result;
}

} // namespace platform
} // namespace VEKO_KALM
