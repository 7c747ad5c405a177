// ROVIKIF_MODULE_SEARCH, read through the environment service: the same on both platforms.
#include "module_search_mode.h"

#include "environment.h"

#include <cstring>

namespace VEKO_KALM {
namespace platform {

bool SafeModuleSearch() {
    static const bool safe = [] {
        char value[8];
        return GetEnvironmentValue("ROVIKIF_MODULE_SEARCH", value, sizeof value) == 4 &&
               std::memcmp(value, "safe", 4) == 0;
    }();
    return safe;
}

} // namespace platform
} // namespace VEKO_KALM
