// ROVIKIF_MODULE_SEARCH and PATH, read through the environment service, and the places of
// each mode: the same on both platforms.
#include "module_search_mode.h"

#include "environment.h"

#include <cstdint>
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

std::size_t SearchedPlaces() {
    // The safe search leaves out the working directory and PATH, the last two places.
    return SafeModuleSearch() ? 2 : sizeof kSearchPlaces / sizeof kSearchPlaces[0];
}

bool Searches(SearchPlace place) {
    for (std::size_t i = 0; i < SearchedPlaces(); ++i) {
        if (kSearchPlaces[i] == place)
            return true;
    }
    return false;
}

std::vector<std::string> PathDirectories() {
    // Read again while the value grows between the query of its size and its copy.
    std::string value;
    for (;;) {
        const std::uint32_t needed = GetEnvironmentValue("PATH", nullptr, 0);
        if (needed == 0)
            break;
        value.assign(needed, '\0');
        const std::uint32_t length = GetEnvironmentValue("PATH", &value[0], needed);
        if (length < needed) {
            value.resize(length);
            break;
        }
    }
    std::vector<std::string> directories;
    std::string::size_type start = 0;
    while (start <= value.size()) {
        std::string::size_type end = value.find(kPathListSeparator, start);
        if (end == std::string::npos)
            end = value.size();
        if (end > start)
            directories.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return directories;
}

const char* SearchPlaceName(SearchPlace place) {
    switch (place) {
    case SearchPlace::kProgramDirectory:
        return "the program's directory";
    case SearchPlace::kLoaderDefault:
        return "the system loader's search";
    case SearchPlace::kWorkingDirectory:
        return "the working directory";
    case SearchPlace::kPathDirectories:
        return "PATH";
    }
    return "";
}

} // namespace platform
} // namespace VEKO_KALM
