// CreateSystem and ReleaseSystem: a system's entity module is loaded into its registry
// entry, handed the creation and, at the end, the release.
#include "rovikif/rovikif.h"
#include "rovikif/rovikif_entity.h"

#include "EntityRegistry.h"
#include "ErrorText.h"
#include "ExportBoundary.h"
#include "TraceControl.h"
#include "TraceStartup.h"

using VEKO_KALM::TraceLine;

namespace {

constexpr int kLibraryFailure = 1;

int CreateSystemUnguarded(int systemId, const std::string& modulePath, void* hostData1,
                          void* hostData2, char** errorText) {
    rovikif::SetErrorText(rovikif::kUnavailableMessage);
    *errorText = nullptr;
    VEKO_KALM::uDll& entity = rovikif::FindOrInsertEntry(systemId);

    if (!entity.FindAndLoad(modulePath.c_str(), -1)) {
        *errorText = rovikif::ErrorText;
        TraceLine(VEKO_KALM::kTraceWarning, "RovikIF: Loading Rovik entity code %s failed",
                  modulePath.c_str());
        return kLibraryFailure;
    }

    auto create = reinterpret_cast<RovikEntity_CreateSystem_fn>(entity.GetFunction("CreateSystem"));
    if (create == nullptr) {
        rovikif::AppendErrorText("\n");
        rovikif::AppendErrorText(rovikif::kNoCreateSystemMessage);
        *errorText = rovikif::ErrorText;
        TraceLine(VEKO_KALM::kTraceError, "RovikIF: %s", rovikif::ErrorText);
        entity.Unload();
        return kLibraryFailure;
    }

    const int result = create(systemId, hostData1, hostData2, errorText);
    if (*errorText != nullptr) {
        TraceLine(VEKO_KALM::kTraceError, "RovikIF: CreateSystem() function call failed");
        *errorText = rovikif::ErrorText;
        entity.Unload();
        return result;
    }
    TraceLine(VEKO_KALM::kTraceMessage, "RovikIF: CreateSystem() is passed");
    return result;
}

int ReleaseSystemUnguarded(int systemId, char** errorText) {
    *errorText = nullptr;
    TraceLine(VEKO_KALM::kTraceError, "RovikIF: ReleaseSystem()");
    VEKO_KALM::uDll& entity = rovikif::FindOrInsertEntry(systemId);
    if (!entity.IsLoaded()) {
        *errorText = rovikif::ErrorText;
        return kLibraryFailure;
    }

    auto release =
        reinterpret_cast<RovikEntity_ReleaseSystem_fn>(entity.GetFunction("ReleaseSystem"));
    if (release == nullptr)
        return 0;
    const int result = release(systemId, errorText);
    if (*errorText != nullptr) {
        // The module's text dies with the module: keep a copy the host can still read.
        rovikif::SetErrorText(*errorText);
        *errorText = rovikif::ErrorText;
    }
    rovikif::RemoveEntry(systemId);
    return result < 0 ? result : systemId;
}

} // namespace

extern "C" ROVIKIF_API int CreateSystem(int systemId, const std::string& modulePath,
                                        void* hostData1, void* hostData2, char** errorText) {
    rovikif::RunTraceStartup();
    return rovikif::GuardExport(errorText, kLibraryFailure, [&] {
        return CreateSystemUnguarded(systemId, modulePath, hostData1, hostData2, errorText);
    });
}

extern "C" ROVIKIF_API int ReleaseSystem(int systemId, char** errorText) {
    return rovikif::GuardExport(errorText, kLibraryFailure,
                                [&] { return ReleaseSystemUnguarded(systemId, errorText); });
}
