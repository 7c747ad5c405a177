// Where rovik finds what its installation keeps for it.
#include "InstalledPlaces.h"

#include "RovikVersion.h"

#include "platform/module_exports.h"
#include "platform/program_file.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace rovik {

namespace platform = VEKO_KALM::platform;

namespace {

// Whether the file the library loads for a module's name is there: the name without its
// ".dll", with the platform's extension (x.dll is the file x.so on Linux).
bool ModuleFileThere(const std::string& name) {
    // "x.dll" has 5 characters against the suffix's 4 and becomes "x". The size test comes first
    // because the subtraction would wrap round for a shorter name; a bare ".dll" is kept whole.
    const std::string_view dll = ".dll";
    std::string stem = name;
    if (stem.size() > dll.size() && stem.compare(stem.size() - dll.size(), dll.size(), dll) == 0)
        stem.resize(stem.size() - dll.size());
    std::string file;
    std::error_code ignored;
    // The error_code overload makes a file that can't be examined count as absent instead of
    // throwing.
    return platform::FindModuleFile(stem.c_str(), file) &&
           std::filesystem::is_regular_file(file, ignored);
}

} // namespace

// The file beside the program wins over the installed one, so a build tree uses its own simulator.
std::string DefaultModule() {
    const std::string program = platform::ProgramFilePath();
    const auto separator = program.find_last_of("/\\");
    // A path without a directory, an empty one included, leaves only the bare name to return.
    if (separator == std::string::npos)
        return "rovik_sim.dll";
    const std::string beside = program.substr(0, separator + 1) + "rovik_sim.dll";
    // With no installed directory configured there is no second place to try, so the result is
    // returned without looking for the file.
    if (std::string_view(ROVIK_MODULES_FROM_PROGRAM).empty() || ModuleFileThere(beside))
        return beside;
    // lexically_normal folds any ".." in the text of the path alone, without asking the file
    // system.
    const std::string installed = (std::filesystem::path(program).parent_path() /
                                   ROVIK_MODULES_FROM_PROGRAM / "rovik_sim.dll")
                                      .lexically_normal()
                                      .string();
    if (ModuleFileThere(installed))
        return installed;
    return beside;
}

std::string ToolDocument() {
    const std::filesystem::path program = platform::ProgramFilePath();
    if (!program.empty()) {
        // The first place that holds the document wins, so the order of the two matters.
        for (const char* documents :
             {ROVIK_DOCUMENTS_FROM_PROGRAM, ROVIK_PACKAGE_DOCUMENTS_FROM_PROGRAM}) {
            std::filesystem::path installed =
                (program.parent_path() / documents / "docs" / "rovik.md").lexically_normal();
            std::error_code ignored;
            if (std::filesystem::is_regular_file(installed, ignored))
                return installed.make_preferred().string();
        }
    }
    // A phrase to show the user, not a path to open.
    return "docs/rovik.md in RovikIF's source tree";
}

} // namespace rovik
