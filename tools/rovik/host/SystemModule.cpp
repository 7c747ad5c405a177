// The module file of a system, as RovikIF answers it, and the variable that chose it.
#include "host/SystemModule.h"

#include "rovikif/rovikif.h"

#include <cstddef>
#include <vector>

namespace rovik {

bool SystemModuleFile(int system, std::string& file, int* chosenBy) {
    char* text = nullptr;
    const int length = GetSystemModulePath(system, nullptr, 0, nullptr, &text);
    if (length <= 0)
        return false;
    std::vector<char> path(static_cast<std::size_t>(length) + 1, '\0');
    if (GetSystemModulePath(system, path.data(), length + 1, chosenBy, &text) != length)
        return false;
    file = path.data();
    return true;
}

std::string OverrideVariable(int chosenBy, int system) {
    if (chosenBy == ROVIKIF_MODULE_OF_OVERRIDE)
        return "ROVIKIF_MODULE_OVERRIDE";
    if (chosenBy == ROVIKIF_MODULE_OF_SYSTEM_OVERRIDE)
        return "ROVIKIF_MODULE_OVERRIDE_" +
               (system < 0 ? "M" + std::to_string(-static_cast<long long>(system))
                           : std::to_string(system));
    return std::string();
}

} // namespace rovik
