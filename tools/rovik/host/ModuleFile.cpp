// The module's file as RovikIF's loader finds it, read and loaded as the library would.
#include "host/ModuleFile.h"

#include "platform/last_error.h"
#include "platform/module_search_mode.h"
#include "uDll.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace platform = VEKO_KALM::platform;

namespace rovik {

namespace {

// RovikIF's own export that no entity module has: what tells RovikIF itself, or a copy of it,
// from an entity module (as the loader of RovikIF tells it).
constexpr char kRovikLibraryExport[] = "CreateSystemFromPath";

// The meaning of a load's error number for a file that is there.
const char* LoadFailure(std::uint32_t code) {
    switch (code) {
    case platform::kErrorModuleNotFound:
        return "a module it depends on is missing";
    case platform::kErrorProcNotFound:
        return "a function it imports is missing from the module that should export it";
    case platform::kErrorBadModuleFormat:
        return "the file is not a loadable module";
    case platform::kErrorAccessDenied:
        return "the file cannot be opened (a directory, or access denied)";
    case platform::kErrorNotEnoughMemory:
        return "memory ran out";
    default:
        return "the module cannot be loaded";
    }
}

// What stands at the path, for a module name whose file is missing: a directory, or a file
// that the loader does not take under that name.
std::string WhatIsThere(const std::string& module, const std::string& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(module, error);
    if (error || module == file)
        return "";
    if (std::filesystem::is_directory(status))
        return "; " + module + " is a directory";
    if (std::filesystem::exists(status))
        return "; " + module + " is a file, but RovikIF loads the name " + module + " as " + file;
    return "";
}

// Where RovikIF's loader looks for a bare name in the current mode (module_search_mode.h):
// "the program's directory, the system loader's search, the working directory and PATH", or
// the first two with ROVIKIF_MODULE_SEARCH=safe.
std::string SearchedPlaces() {
    std::string places;
    const std::size_t count = platform::SearchedPlaces();
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            places += i + 1 == count ? " and " : ", ";
        places += platform::SearchPlaceName(platform::kSearchPlaces[i]);
    }
    if (platform::SafeModuleSearch())
        places += " (ROVIKIF_MODULE_SEARCH=safe)";
    return places;
}

// The file missing: which file was looked for, under which name the loader is handed it (the
// name RovikIF's trace records: "uDll: failed to load NAME with error code 126"), where a bare
// name was searched for, where the safe search left it out, what the name itself is.
std::string MissingFile(const ModuleFile& found) {
    const bool bare = found.loaderName.find_first_of("\\/") == std::string::npos;
    std::string failure = "looked for " + found.file;
    if (found.loaderName != found.file)
        failure += " (RovikIF hands the loader " + found.loaderName + ")";
    if (bare)
        failure += " in " + SearchedPlaces();
    failure += ": missing (error 126)";
    std::string outside;
    platform::SearchPlace place;
    if (platform::FindModuleFileOutsideTheSearch(found.loaderName.c_str(), outside, place))
        failure += std::string("; found in ") + platform::SearchPlaceName(place) +
                   ", which the safe search leaves out: " + outside;
    return failure + WhatIsThere(found.name, found.file);
}

} // namespace

bool Exports(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

ModuleFile ReadModule(const std::string& module) {
    ModuleFile found;
    found.name = module;
    found.loaderName = VEKO_KALM::uDll::LoaderName(module.c_str());
    found.found = platform::FindModuleFile(found.loaderName.c_str(), found.file);
    if (!found.found) {
        found.failure = MissingFile(found);
        return found;
    }
    // Every reason names the file read.
    found.read = platform::ReadModuleFileExports(found.file.c_str());
    if (found.read.error != 0) {
        found.failure = found.file + ": " + found.read.problem + " (error " +
                        std::to_string(found.read.error) + ")";
    } else if (found.read.problem != nullptr) {
        found.failure = found.file + ": its export table cannot be read: " + found.read.problem;
    } else if (Exports(found.read.names, kRovikLibraryExport)) {
        found.failure = found.file + ": the file is RovikIF itself (or a copy of it), not an "
                                     "entity module (error 193)";
    }
    return found;
}

platform::ModuleHandle LoadModuleFile(const ModuleFile& module, std::string& failure) {
    platform::ModuleHandle handle =
        platform::LoadModuleAsTheLibraryDoes(module.loaderName.c_str(), module.file);
    if (handle != nullptr)
        return handle;
    const std::uint32_t code = platform::LastErrorCode();
    const char* const fileProblem = platform::LastModuleFileProblem();
    failure = std::string(fileProblem != nullptr ? fileProblem : LoadFailure(code)) + " (error " +
              std::to_string(code) + ")";
    return nullptr;
}

std::string WhyModuleCannotBeLoaded(const std::string& module) {
    const ModuleFile found = ReadModule(module);
    if (!found.failure.empty())
        return found.failure;
    if (!Exports(found.read.names, "CreateSystem"))
        return found.file + " exports no CreateSystem";
    std::string failure;
    platform::ModuleHandle handle = LoadModuleFile(found, failure);
    if (handle == nullptr)
        return found.file + " does not load: " + failure;
    platform::UnloadModule(handle);
    return "";
}

} // namespace rovik
