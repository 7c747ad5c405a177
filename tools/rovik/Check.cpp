// rovik check: what RovikIF finds in a module, and the names it would miss.
#include "Commands.h"
#include "Session.h"

#include "OperationList.h"

#include "platform/last_error.h"
#include "platform/module_exports.h"
#include "platform/modules.h"
#include "rovikif/rovikif.h"
#include "uDll.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace platform = VEKO_KALM::platform;

namespace rovik {

namespace {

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

const char* LoadFailure(std::uint32_t code) {
    switch (code) {
    case platform::kErrorModuleNotFound:
        return "the file, or a module it depends on, is missing";
    case platform::kErrorBadModuleFormat:
        return "the file is not a loadable module";
    case platform::kErrorAccessDenied:
        return "the file cannot be opened (a directory, or access denied)";
    default:
        return "the module cannot be loaded";
    }
}

// Why the load failed, in the most telling words at hand: what the platform layer found
// wrong with the file, that the file is RovikIF itself, or the meaning of the error number.
std::string WhyNotLoaded(const VEKO_KALM::uDll& dll, std::uint32_t code, const char* fileProblem) {
    if (fileProblem != nullptr)
        return fileProblem;
    if (code == platform::kErrorBadModuleFormat && !dll.GetModuleName().empty()) {
        // Loaded once more only to be told apart; the loader refuses nothing else so late.
        platform::ModuleHandle handle = platform::LoadModule(dll.GetModuleName().c_str());
        const bool isRovik = handle != nullptr && VEKO_KALM::uDll::IsRovikLibrary(handle);
        if (handle != nullptr)
            platform::UnloadModule(handle);
        if (isRovik)
            return "the file is RovikIF itself (or a copy of it), not an entity module";
    }
    return LoadFailure(code);
}

} // namespace

int CheckModule(const Options& options, const std::string& module) {
    std::printf("rovik check: %s\n", module.c_str());
    VEKO_KALM::uDll dll(nullptr, -1);
    if (!dll.FindAndLoad(module.c_str(), -1)) {
        const std::uint32_t code = platform::LastErrorCode();
        const char* const fileProblem = platform::LastModuleFileProblem();
        std::printf("  not loaded: %s (error %u)\n", WhyNotLoaded(dll, code, fileProblem).c_str(),
                    code);
        return kExitFailed;
    }
    std::printf("  loaded as %s\n", dll.GetModuleName().c_str());

    // The export table of the same instance, for the names RovikIF would not find.
    std::vector<std::string> exports;
    platform::ModuleHandle handle = platform::LoadModule(dll.GetModuleName().c_str());
    const bool listed = handle != nullptr && platform::ListModuleExports(handle, exports);
    if (handle != nullptr)
        platform::UnloadModule(handle);

    std::printf("\nentry points RovikIF looks up:\n");
    int found = 0;
    bool hasCreate = false;
    std::vector<std::string> notes;
    const std::vector<LookedUp> lookedUp = LookedUpEntryPoints();
    for (const LookedUp& entry : lookedUp) {
        const bool exported = dll.GetFunction(entry.entryPoint) != nullptr;
        found += exported ? 1 : 0;
        if (std::string(entry.entryPoint) == "CreateSystem")
            hasCreate = exported;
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
        if (std::find(exports.begin(), exports.end(), miss.exported) != exports.end())
            notes.push_back(std::string("exports ") + miss.exported +
                            ", which RovikIF never looks up: it looks up " + miss.lookedUp);
    }
    std::printf("  %d of %zu exported\n", found, lookedUp.size());
    if (!listed)
        notes.push_back("the module's export table cannot be read: no near misses checked");
    if (!notes.empty()) {
        std::printf("\nnear misses:\n");
        for (const std::string& note : notes)
            std::printf("  %s\n", note.c_str());
    }

    std::printf("\none creation and release through RovikIF (system %d):\n", options.system);
    char* text = nullptr;
    const int created = CreateSystem(options.system, module, nullptr, nullptr, &text);
    std::printf("  CreateSystem: %d%s\n", created,
                text != nullptr ? (", error " + Quoted(text)).c_str() : "");
    if (text == nullptr && created != 1) {
        text = nullptr;
        const int released = ReleaseSystem(options.system, &text);
        std::printf("  ReleaseSystem: %d%s\n", released,
                    text != nullptr ? (", error " + Quoted(text)).c_str() : "");
    }
    std::printf("\n%s\n", hasCreate ? "rovik check: the module can be used"
                                    : "rovik check: the module exports no CreateSystem");
    return hasCreate ? kExitDone : kExitFailed;
}

} // namespace rovik
