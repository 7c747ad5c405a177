// The last error code of the POSIX layer: a thread's own value, as Windows keeps it.
#include "../last_error.h"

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

} // namespace platform
} // namespace VEKO_KALM
