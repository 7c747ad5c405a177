#include "last_error.h"

#include "../platform.h"

namespace VEKO_KALM {
namespace platform {

namespace {
thread_local std::uint32_t lastErrorCode = 0;
} // namespace

std::uint32_t LastErrorCode() {
    return lastErrorCode;
}

void SetLastErrorCode(std::uint32_t code) {
    lastErrorCode = code;
}

namespace posix {

std::string ToPosixPath(const char* path) {
    std::string converted(path);
    for (char& c : converted) {
        if (c == '\\')
            c = '/';
    }
    return converted;
}

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
