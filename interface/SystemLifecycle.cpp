// CreateSystem, CreateSystemFromPath and ReleaseSystem: a system's entity module is loaded
// into its registry entry, handed the creation and, at the end, the release.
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
constexpr int kModuleReleaseFailure = -1;

// The registry entry of one creation. Unless the creation succeeds, it leaves no empty entry
// behind (an empty entry answers every export as no entry does) and no module that this
// call loaded; an entry that still holds a created system stays.
class CreationAttempt {
  public:
    explicit CreationAttempt(rovikif::SystemId systemId)
        : systemId_(systemId), lookup_(rovikif::FindOrInsertEntry(systemId)) {}
    ~CreationAttempt() {
        if (!succeeded_ && (lookup_.inserted || !lookup_.entity.IsLoaded()))
            rovikif::RemoveEntry(systemId_);
    }
    CreationAttempt(const CreationAttempt&) = delete;
    CreationAttempt& operator=(const CreationAttempt&) = delete;

    VEKO_KALM::uDll& Entity() const { return lookup_.entity; }
    void Succeeded() { succeeded_ = true; }

  private:
    rovikif::SystemId systemId_;
    rovikif::EntryLookup lookup_;
    bool succeeded_ = false;
};

// The creation behind both creation exports; modulePath is never null.
int CreateSystemUnguarded(const char* exportName, int systemId, const char* modulePath,
                          void* hostData1, void* hostData2, char** errorText) {
    rovikif::SetErrorText(rovikif::kUnavailableMessage);
    *errorText = nullptr;
    CreationAttempt attempt(systemId);
    VEKO_KALM::uDll& entity = attempt.Entity();

    if (!entity.FindAndLoad(modulePath, -1)) {
        *errorText = rovikif::ErrorText;
        TraceLine(VEKO_KALM::kTraceWarning, "RovikIF: Loading Rovik entity code %s failed",
                  modulePath);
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

    int result = 0;
    const bool returned = rovikif::CallIntoModule(
        exportName, [&] { result = create(systemId, hostData1, hostData2, errorText); },
        [](const char*) {});
    if (!returned) {
        // Answered as a module that cannot be loaded.
        entity.Unload();
        *errorText = rovikif::ErrorText;
        return kLibraryFailure;
    }
    if (*errorText != nullptr) {
        TraceLine(VEKO_KALM::kTraceError, "RovikIF: CreateSystem() function call failed");
        *errorText = rovikif::ErrorText;
        entity.Unload();
        return result;
    }
    attempt.Succeeded();
    TraceLine(VEKO_KALM::kTraceMessage, "RovikIF: CreateSystem() is passed");
    return result;
}

// The module's release. A text the module stores, or the message of an error it raises, is
// copied into ReleaseText, since the module and its texts are freed right after the call.
int CallModuleRelease(const char* exportName, RovikEntity_ReleaseSystem_fn release, int systemId,
                      char** errorText) {
    int result = 0;
    const bool returned = rovikif::CallIntoModule(
        exportName, [&] { result = release(systemId, errorText); },
        [](const char* message) {
            rovikif::SetReleaseText(rovikif::kReleaseSystemFailedMessage);
            rovikif::AppendReleaseText(message);
        });
    if (!returned) {
        *errorText = rovikif::ReleaseText;
        return kModuleReleaseFailure;
    }
    if (*errorText != nullptr) {
        rovikif::SetReleaseText(*errorText);
        *errorText = rovikif::ReleaseText;
    }
    return result;
}

int ReleaseSystemUnguarded(const char* exportName, int systemId, char** errorText) {
    *errorText = nullptr;
    TraceLine(VEKO_KALM::kTraceError, "RovikIF: ReleaseSystem()");
    VEKO_KALM::uDll* entity = rovikif::FindEntry(systemId);
    if (entity == nullptr || !entity->IsLoaded()) {
        *errorText = rovikif::ErrorText;
        return kLibraryFailure;
    }

    auto release =
        reinterpret_cast<RovikEntity_ReleaseSystem_fn>(entity->GetFunction("ReleaseSystem"));
    if (release == nullptr)
        return 0;
    const int result = CallModuleRelease(exportName, release, systemId, errorText);
    // The host asked for the release: the system is gone even when the module failed it.
    rovikif::RemoveEntry(systemId);
    return result < 0 ? result : systemId;
}

int CreateSystemGuarded(const char* exportName, int systemId, const char* modulePath,
                        void* hostData1, void* hostData2, char** errorText) {
    rovikif::RunTraceStartup();
    return rovikif::GuardExport(exportName, errorText, kLibraryFailure, [&] {
        return CreateSystemUnguarded(exportName, systemId, modulePath, hostData1, hostData2,
                                     errorText);
    });
}

} // namespace

// Each export hands its own name to the boundary and to its calls into the module, for the
// record of an error caught there.
extern "C" ROVIKIF_API int CreateSystem(int systemId, const std::string& modulePath,
                                        void* hostData1, void* hostData2, char** errorText) {
    return CreateSystemGuarded(__func__, systemId, modulePath.c_str(), hostData1, hostData2,
                               errorText);
}

extern "C" ROVIKIF_API int CreateSystemFromPath(int systemId, const char* modulePath,
                                                void* hostData1, void* hostData2,
                                                char** errorText) {
    return CreateSystemGuarded(__func__, systemId, modulePath != nullptr ? modulePath : "",
                               hostData1, hostData2, errorText);
}

extern "C" ROVIKIF_API int ReleaseSystem(int systemId, char** errorText) {
    const char* const exportName = __func__;
    return rovikif::GuardExport(exportName, errorText, kLibraryFailure, [&] {
        return ReleaseSystemUnguarded(exportName, systemId, errorText);
    });
}
