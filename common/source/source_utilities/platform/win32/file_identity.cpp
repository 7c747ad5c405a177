// An open file's identity on Windows: the serial number of its volume and its file index,
// from the handle under the stream.
#include "../file_identity.h"

#include <windows.h>

#include <io.h>

namespace VEKO_KALM {
namespace platform {

namespace {

HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

} // namespace

bool IdentifyOpenFile(std::FILE* stream, FileIdentity& identity) {
    const HANDLE file = HandleOf(stream);
    BY_HANDLE_FILE_INFORMATION information = {};
    if (file == INVALID_HANDLE_VALUE || ::GetFileType(file) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file, &information))
        return false;
    identity.volume = information.dwVolumeSerialNumber;
    identity.file =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool EmptyOpenFile(std::FILE* stream) {
    if (std::fflush(stream) != 0)
        return false;
    const HANDLE file = HandleOf(stream);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (::GetFileType(file) != FILE_TYPE_DISK)
        return true;
    LARGE_INTEGER start = {};
    return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

} // namespace platform
} // namespace VEKO_KALM
