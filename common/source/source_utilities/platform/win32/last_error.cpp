// The last error code: the system's own.
#include "../last_error.h"

#include <windows.h>

namespace VEKO_KALM {
namespace platform {

std::uint32_t LastErrorCode() {
    return ::GetLastError();
}

void SetLastErrorCode(std::uint32_t code) {
    ::SetLastError(code);
}

} // namespace platform
} // namespace VEKO_KALM
