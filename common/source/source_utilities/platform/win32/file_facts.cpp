// A file's facts on Windows: the final path of an open handle to it, and its size and last
// write from the handle's file information.
#include "../file_facts.h"

#include <windows.h>

#include <vector>

namespace VEKO_KALM {
namespace platform {

namespace {

// A FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC.
constexpr std::int64_t kIntervalsPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

// GetFinalPathNameByHandleA's path without its "\\?\" prefix ("\\?\UNC\" becomes "\\").
std::string WithoutPrefix(const std::string& path) {
    if (path.rfind("\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + path.substr(8);
    if (path.rfind("\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

bool ReadFacts(HANDLE file, FileFacts& facts) {
    std::vector<char> path(MAX_PATH + 1);
    DWORD length = ::GetFinalPathNameByHandleA(file, path.data(), static_cast<DWORD>(path.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = ::GetFinalPathNameByHandleA(file, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (length == 0 || length >= path.size())
        return false;
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!::GetFileInformationByHandle(file, &information))
        return false;
    facts.path = WithoutPrefix(std::string(path.data(), length));
    facts.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    const std::int64_t intervals = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime);
    facts.modified = intervals / kIntervalsPerSecond - kSecondsFrom1601To1970;
    return true;
}

} // namespace

bool ReadFileFacts(const char* path, FileFacts& facts) {
    // No access asked for beyond the attributes, and every share allowed: a module that is
    // loaded, or being written, can still be described.
    const HANDLE file = ::CreateFileA(path, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool read = ReadFacts(file, facts);
    ::CloseHandle(file);
    return read;
}

} // namespace platform
} // namespace VEKO_KALM
