// rovik check: what RovikIF finds in a module, and the names it would miss. The module's
// export table is read from the file first, without loading it; the module is loaded only
// for one trial creation and release, once it exports CreateSystem.
#include "AnswerText.h"
#include "Commands.h"
#include "SessionSetup.h"

#include "OperationList.h"

#include "platform/last_error.h"
#include "platform/module_exports.h"
#include "platform/modules.h"
#include "rovikif/rovikif.h"
#include "uDll.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform = VEKO_KALM::platform;

namespace rovik {

namespace {

// RovikIF's own export that no entity module has: what tells RovikIF itself, or a copy of it,
// from an entity module (as the loader of RovikIF tells it).
constexpr char kRovikLibraryExport[] = "CreateSystemFromPath";

struct LookedUp {
    const char* entryPoint;
    std::string reachedBy; // the export of RovikIF that calls it
};

// Every entry point RovikIF looks up, in the order of its exports.
std::vector<LookedUp> LookedUpEntryPoints() {
    std::vector<LookedUp> lookedUp;
#define ROVIKIF_LIFECYCLE_ENTRY_POINT(EntryPoint, PassedOn)                                        \
    lookedUp.push_back({#EntryPoint, #EntryPoint});
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    lookedUp.push_back({#EntryPoint, #Export});
#define ROVIKIF_FORWARDED_BY_HAND(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)     \
    lookedUp.push_back({#EntryPoint, #Export});
    // The entry point tried first is marked so once its fallback is known.
#define ROVIKIF_FALLBACK_ENTRY_POINT(Export, EntryPoint, PassedOn)                                 \
    lookedUp.back().reachedBy += " (first)";                                                       \
    lookedUp.push_back({#EntryPoint, std::string(#Export " (when ") + lookedUp.back().entryPoint + \
                                         " is missing)"});
#include "RovikOperations.def"
    return lookedUp;
}

// Names RovikIF does not look up although its exports carry them: an export whose entry
// point has another name, unless RovikIF looks that name up as well.
struct NearMiss {
    const char* exported;
    const char* lookedUp;
};
std::vector<NearMiss> NearMisses(const std::vector<LookedUp>& lookedUp) {
    const auto isLookedUp = [&](const char* name) {
        return std::any_of(lookedUp.begin(), lookedUp.end(), [&](const LookedUp& entry) {
            return std::string(entry.entryPoint) == name;
        });
    };
    std::vector<NearMiss> misses;
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    if (!isLookedUp(#Export))                                                                      \
        misses.push_back({#Export, #EntryPoint});
#define ROVIKIF_FORWARDED_BY_HAND(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)     \
    if (!isLookedUp(#Export))                                                                      \
        misses.push_back({#Export, #EntryPoint});
#include "RovikOperations.def"
    return misses;
}

// A C++ name for the function: Itanium ("_Z" ... "<length><name>") or Microsoft ("?name@").
bool IsMangledFormOf(const std::string& exported, const std::string& name) {
    if (exported.rfind("_Z", 0) == 0) {
        return exported.find(std::to_string(name.size()) + name) != std::string::npos;
    }
    return exported.rfind("?" + name + "@", 0) == 0;
}

bool Exports(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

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

// The module's file as RovikIF's loader finds it, and its exports read from the file.
struct ModuleFile {
    std::string name;       // as the host names it
    std::string loaderName; // what RovikIF hands the loader
    std::string file;       // the file found, or what was looked for
    platform::ModuleFileExports read;
    std::string failure; // why RovikIF cannot load it; empty when its exports were read
};

ModuleFile ReadModule(const std::string& module) {
    ModuleFile found;
    found.name = module;
    found.loaderName = VEKO_KALM::uDll::LoaderName(module.c_str());
    if (!platform::FindModuleFile(found.loaderName.c_str(), found.file)) {
        const bool bare = found.loaderName.find_first_of("\\/") == std::string::npos;
        found.failure = "looked for " + found.file +
                        (bare ? " in the program's directory, the system loader's search, the "
                                "working directory and PATH"
                              : "") +
                        ": missing (error 126)" + WhatIsThere(module, found.file);
        return found;
    }
    found.read = platform::ReadModuleFileExports(found.file.c_str());
    if (found.read.error != 0) {
        found.failure =
            std::string(found.read.problem) + " (error " + std::to_string(found.read.error) + ")";
    } else if (found.read.problem != nullptr) {
        found.failure = found.file + ": its export table cannot be read: " + found.read.problem;
    } else if (Exports(found.read.names, kRovikLibraryExport)) {
        found.failure = "the file is RovikIF itself (or a copy of it), not an entity module "
                        "(error 193)";
    }
    return found;
}

// Loads the module as RovikIF does; null with the loader's reason when it does not load.
platform::ModuleHandle LoadForTrial(const ModuleFile& module, std::string& failure) {
    platform::ModuleHandle handle = platform::LoadModule(module.loaderName.c_str());
    if (handle != nullptr)
        return handle;
    const std::uint32_t code = platform::LastErrorCode();
    const char* const fileProblem = platform::LastModuleFileProblem();
    failure = std::string(fileProblem != nullptr ? fileProblem : LoadFailure(code)) + " (error " +
              std::to_string(code) + ")";
    return nullptr;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

std::string Answer(int result, const char* text) {
    return std::to_string(result) + (text != nullptr ? ", error " + Quoted(text) : "");
}

// Lists the entry points RovikIF looks up and the names it would miss; true when the
// module exports CreateSystem.
bool ReportEntryPoints(const std::vector<std::string>& exports) {
    std::printf("\nentry points RovikIF looks up:\n");
    int found = 0;
    std::vector<std::string> notes;
    const std::vector<LookedUp> lookedUp = LookedUpEntryPoints();
    for (const LookedUp& entry : lookedUp) {
        const bool exported = Exports(exports, entry.entryPoint);
        found += exported ? 1 : 0;
        std::printf("  %-8s %-32s for %s\n", exported ? "yes" : "MISSING", entry.entryPoint,
                    entry.reachedBy.c_str());
        if (exported)
            continue;
        for (const std::string& name : exports) {
            if (IsMangledFormOf(name, entry.entryPoint))
                notes.push_back(std::string(entry.entryPoint) +
                                " is exported only as the C++ "
                                "name " +
                                name + ": declare it extern \"C\"");
        }
    }
    for (const NearMiss& miss : NearMisses(lookedUp)) {
        if (Exports(exports, miss.exported))
            notes.push_back(std::string("exports ") + miss.exported +
                            ", which RovikIF never looks up: it looks up " + miss.lookedUp);
    }
    std::printf("  %d of %zu exported\n", found, lookedUp.size());
    if (!notes.empty()) {
        std::printf("\nnear misses:\n");
        for (const std::string& note : notes)
            std::printf("  %s\n", note.c_str());
    }
    return Exports(exports, "CreateSystem");
}

// One load, creation and release through RovikIF. The module is held by rovik for the
// trial, so that RovikIF's load finds the instance whose load was reported and a failed
// creation does not load it afresh. Empty when every step answered as it should; otherwise
// which step failed and why. A module without ReleaseSystem passes with a warning.
std::string Trial(const Options& options, const ModuleFile& module, bool hasRelease,
                  std::string& warning) {
    std::printf("\none creation and release through RovikIF (system %d), the module loaded for "
                "it:\n",
                options.system);
    std::fflush(stdout);
    std::string failure;
    platform::ModuleHandle handle = LoadForTrial(module, failure);
    if (handle == nullptr) {
        std::printf("  not loaded: %s\n", failure.c_str());
        return "it does not load: " + failure;
    }
    const std::string loaded = platform::LoadedModuleFile(handle);
    std::printf("  loaded as %s\n", loaded.empty() ? module.file.c_str() : loaded.c_str());
    if (!loaded.empty() && !SameFile(loaded, module.file))
        std::printf("  (not the file whose export table is listed above, %s)\n",
                    module.file.c_str());
    std::fflush(stdout);

    ApplyTraceLevel(options);
    char* text = nullptr;
    const int created = CreateSystem(options.system, module.name, nullptr, nullptr, &text);
    std::printf("  CreateSystem: %s\n", Answer(created, text).c_str());
    ReportTraceLog(options);
    // RovikIF holds the system whenever the module reported no error text.
    const bool held = text == nullptr;
    if (!held) {
        failure = created == 1 ? "its CreateSystem failed: it raised an exception or reported an "
                                 "error (RovikIF answers 1 with its unavailability text for "
                                 "both; --trace 2 shows which)"
                               : "its CreateSystem answered " + std::to_string(created) +
                                     " with an error text, which RovikIF replaced with its "
                                     "unavailability text";
    } else if (created != 0) {
        failure = "its CreateSystem answered " + std::to_string(created) +
                  " without an error text (RovikIF keeps such a system created; it was "
                  "released again)";
    }
    if (held) {
        text = nullptr;
        const int released = ReleaseSystem(options.system, &text);
        std::printf("  ReleaseSystem: %s\n", Answer(released, text).c_str());
        const int expected = hasRelease ? options.system : 0;
        if (released != expected && failure.empty())
            failure = "its ReleaseSystem answered " + Answer(released, text) +
                      ", not the system id " + std::to_string(options.system);
        else if (!hasRelease)
            warning = "it exports no ReleaseSystem: the systems it creates are never released";
    }
    platform::UnloadModule(handle);
    return failure;
}

} // namespace

std::string WhyModuleCannotBeLoaded(const std::string& module) {
    const ModuleFile found = ReadModule(module);
    if (!found.failure.empty())
        return found.failure;
    if (!Exports(found.read.names, "CreateSystem"))
        return found.file + " exports no CreateSystem";
    std::string failure;
    platform::ModuleHandle handle = LoadForTrial(found, failure);
    if (handle == nullptr)
        return found.file + " does not load: " + failure;
    platform::UnloadModule(handle);
    return "";
}

int CheckModule(const Options& options, const std::string& module) {
    if (module.empty()) {
        std::fprintf(stderr, "rovik check: MODULE is empty\nRun with --help for more "
                             "information.\n");
        return kExitUsage;
    }
    std::printf("rovik check: %s\n", module.c_str());
    const ModuleFile found = ReadModule(module);
    if (!found.failure.empty()) {
        std::printf("  not loaded: %s\n", found.failure.c_str());
        return kExitFailed;
    }
    std::printf("  %s: its export table read from the file, without loading it\n",
                found.file.c_str());

    if (!ReportEntryPoints(found.read.names)) {
        std::printf("\nrovik check: the module exports no CreateSystem (not loaded, no creation "
                    "tried)\n");
        return kExitFailed;
    }
    std::string warning;
    const std::string failure =
        Trial(options, found, Exports(found.read.names, "ReleaseSystem"), warning);
    if (!failure.empty()) {
        std::printf("\nrovik check: the module cannot be used: %s\n", failure.c_str());
        return kExitFailed;
    }
    if (!warning.empty())
        std::printf("\nrovik check: the module can be used, but %s\n", warning.c_str());
    else
        std::printf("\nrovik check: the module can be used\n");
    return kExitDone;
}

} // namespace rovik
