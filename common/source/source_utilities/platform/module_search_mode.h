// Which bare-name search the module loaders of both platforms make, and where it looks: the
// one description that the library's loads and the host tools' search for a module file
// follow.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace VEKO_KALM {
namespace platform {

// Whether ROVIKIF_MODULE_SEARCH is "safe", read once, at the process's first load: a bare
// module name is then searched only in the executable's directory and the system's.
bool SafeModuleSearch();

// The places of the bare-name search, in its order. The loader's default is the system
// loader's own search: on Windows the system directories (in safe mode the system directory
// alone, as LOAD_LIBRARY_SEARCH_SYSTEM32 gives), on POSIX the loader's search for a library
// without run paths of its own, as RovikIF is (LD_LIBRARY_PATH, the loader's cache, the
// system directories).
enum class SearchPlace { kProgramDirectory, kLoaderDefault, kWorkingDirectory, kPathDirectories };

constexpr SearchPlace kSearchPlaces[] = {
    SearchPlace::kProgramDirectory, SearchPlace::kLoaderDefault, SearchPlace::kWorkingDirectory,
    SearchPlace::kPathDirectories};

// How many of kSearchPlaces, from the first, the current mode searches: all, or in safe mode
// the program's directory and the loader's default.
std::size_t SearchedPlaces();

// Whether the current mode searches the place.
bool Searches(SearchPlace place);

// The directories of PATH, the last place of the search, in their order: the variable read
// through the environment service and split at kPathListSeparator. Its empty entries are
// skipped, on POSIX too, where the shell takes one for the working directory: the search
// follows Windows, which has no such convention.
std::vector<std::string> PathDirectories();

// The separator of PATH's entries: ';' on Windows (win32/modules.cpp), ':' on POSIX
// (posix/module_search.cpp).
extern const char kPathListSeparator;

// The place in a user's words: "the program's directory", "the system loader's search",
// "the working directory", "PATH".
const char* SearchPlaceName(SearchPlace place);

} // namespace platform
} // namespace VEKO_KALM
