// The free space of a volume on Windows. The scripted test build links its own in its place.
#include "../files.h"

#include <windows.h>

namespace VEKO_KALM {
namespace platform {

bool GetFreeBytesAvailable(const char* directory, std::uint64_t* bytes) {
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExA(directory, &available, nullptr, nullptr))
        return false;
    *bytes = available.QuadPart;
    return true;
}

} // namespace platform
} // namespace VEKO_KALM
