// A module file's exports read from the file before anything loads it, where LoadLibraryA
// would find the file, and the file a loaded module came from.
#include "../module_exports.h"

#include "../last_error.h"
#include "pe_exports.h"

#include <windows.h>

#include <iterator>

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

// Whether the place holds the file, as LoadLibraryA's standard search of a desktop program
// (safe DLL search mode on) finds it: the loader's default is the system directory, the 16-bit
// system directory and the Windows directory; in safe mode, as LoadLibraryExA with
// LOAD_LIBRARY_SEARCH_SYSTEM32 searches, the system directory alone.
bool FindIn(SearchPlace place, const std::string& fileName, std::string& file) {
    switch (place) {
    case SearchPlace::kProgramDirectory:
        return FindInDirectory(ProgramDirectory(), fileName, file);
    case SearchPlace::kLoaderDefault: {
        if (FindInDirectory(Directory(&::GetSystemDirectoryA), fileName, file))
            return true;
        if (SafeModuleSearch())
            return false;
        const std::string windows = Directory(&::GetWindowsDirectoryA);
        return !windows.empty() && (FindInDirectory(windows + "\\System", fileName, file) ||
                                    FindInDirectory(windows, fileName, file));
    }
    case SearchPlace::kWorkingDirectory:
        return FindInDirectory(WorkingDirectory(), fileName, file);
    case SearchPlace::kPathDirectories:
        for (const std::string& directory : PathDirectories()) {
            if (FindInDirectory(directory, fileName, file))
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

// A module of the name loaded already comes first, in either mode; then the places of the
// current mode.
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
    for (std::size_t i = 0; i < SearchedPlaces(); ++i) {
        if (FindIn(kSearchPlaces[i], fileName, file))
            return true;
    }
    file = fileName;
    return false;
}

bool FindModuleFileOutsideTheSearch(const char* name, std::string& file, SearchPlace& place) {
    const std::string fileName = ModuleFileName(name);
    if (!SafeModuleSearch() || fileName.find_first_of("\\/") != std::string::npos)
        return false;
    for (std::size_t i = SearchedPlaces(); i < std::size(kSearchPlaces); ++i) {
        if (FindIn(kSearchPlaces[i], fileName, file)) {
            place = kSearchPlaces[i];
            return true;
        }
    }
    return false;
}

// The module's dependencies are looked for as the library's load looks for them only when it
// is loaded under the same name and flags: the safe flags narrow their search too.
ModuleHandle LoadModuleAsTheLibraryDoes(const char* name, const std::string&) {
    return LoadModule(name);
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
