// A host of the library for the tests of the module search: it finds a module name the way
// rovik check does, without loading anything, and then creates a system from the name through
// RovikIF, and writes what each found to the report file, a line each:
//   search_host NAME REPORT
//       "found FILE" or "not found"; "outside PLACE: FILE" when the safe search left out the
//       place that holds it; "loaded FILE" (GetSystemModulePath) or "not loaded"
// On Linux its run path names the working directory, as CMake's build tree writes rovik's: the
// program's own loads of a bare name would look there, the library's never do.
#include "rovikif/rovikif.h"

#include "platform/module_exports.h"
#include "uDll.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    namespace platform = VEKO_KALM::platform;
    if (argc != 3) {
        std::fprintf(stderr, "usage: search_host NAME REPORT\n");
        return 2;
    }
    std::FILE* report = std::fopen(argv[2], "w");
    if (report == nullptr)
        return 2;
    const std::string loaderName = VEKO_KALM::uDll::LoaderName(argv[1]);
    std::string file;
    if (platform::FindModuleFile(loaderName.c_str(), file)) {
        std::fprintf(report, "found %s\n", file.c_str());
    } else {
        std::fprintf(report, "not found\n");
        platform::SearchPlace place;
        if (platform::FindModuleFileOutsideTheSearch(loaderName.c_str(), file, place))
            std::fprintf(report, "outside %s: %s\n", platform::SearchPlaceName(place),
                         file.c_str());
    }
    char* text = nullptr;
    if (CreateSystemFromPath(1, argv[1], nullptr, nullptr, &text) == 0 && text == nullptr) {
        char path[4096];
        GetSystemModulePath(1, path, sizeof path, nullptr, &text);
        std::fprintf(report, "loaded %s\n", path);
        ReleaseSystem(1, &text);
    } else {
        std::fprintf(report, "not loaded\n");
    }
    return std::fclose(report) == 0 ? 0 : 2;
}
