// CreateSystem, CreateSystemFromPath and ReleaseSystem: a system's entity module is loaded
// into its registry entry, handed the creation and, at the end, the release.
#include "rovikif/rovikif.h"
#include "rovikif/rovikif_entity.h"

#include "CallTrace.h"
#include "EntityRegistry.h"
#include "Environment.h"
#include "ErrorText.h"
#include "ExportBoundary.h"
#include "Forwarding.h"
#include "TraceControl.h"
#include "TraceStartup.h"
#include "platform/environment.h"
#include "platform/processes.h"
#include "uString.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

using VEKO_KALM::TraceLine;

namespace {

constexpr int kLibraryFailure = 1;
constexpr int kModuleReleaseFailure = -1;

using rovikif::Entry;

// A lifecycle operation's hold on its system's entry, with the entry's lifecycle hold taken:
// creations and releases of one system run one at a time, those of others beside them. A
// creation or release of the system whose creation or release the calling thread is running
// already (a module calling back from its CreateSystem or ReleaseSystem), or whose creation or
// release was abandoned (Entry::kAbandoned), gets no entry.
class LifecycleHold {
  public:
    LifecycleHold(rovikif::SystemId systemId, bool insert) {
        const std::uint32_t self = VEKO_KALM::platform::CurrentThreadId();
        for (;;) {
            entry_ = rovikif::Registry.Hold(systemId, insert, inserted_);
            if (entry_ == nullptr)
                return;
            if (!entry_->TakeLifecycle(self)) {
                rovikif::Registry.Drop(entry_);
                entry_ = nullptr;
                return;
            }
            // A release that ended while this one waited took the entry out: start again.
            if (!entry_->removed)
                break;
            entry_->LeaveLifecycle();
            rovikif::Registry.Drop(entry_);
        }
    }
    ~LifecycleHold() {
        if (entry_ == nullptr)
            return;
        entry_->LeaveLifecycle();
        rovikif::Registry.Drop(entry_);
    }
    LifecycleHold(const LifecycleHold&) = delete;
    LifecycleHold& operator=(const LifecycleHold&) = delete;

    Entry* entry() const { return entry_; }
    bool inserted() const { return inserted_; }

  private:
    Entry* entry_ = nullptr;
    bool inserted_ = false;
};

// Stops calls from reaching the entry's module: calls begun before are waited for (but for
// the calling thread's own, when it is inside a call on the system).
void RefuseCalls(Entry& entry) {
    entry.live.store(false, rovikif::protection::kPublish);
    rovikif::protection::WaitForCalls(&entry);
}

// Takes the entry, refusing calls already, out of the registry. Its module is freed with it
// once the lifecycle operation ends; when the calling thread is inside a call on the
// system, once that call returns instead.
void Discard(Entry& entry) {
    const rovikif::ThreadRecord* self = rovikif::protection::threadRecord;
    if (rovikif::ThreadIsCalling(self, &entry))
        entry.freeOnReturn.store(self, std::memory_order_relaxed);
    rovikif::Registry.Remove(&entry);
}

// The registry entry of one creation. Unless the creation succeeds, it leaves no empty entry
// behind (an empty entry answers every export as no entry does) and no module that this
// call loaded; an entry that still holds a created system stays.
class CreationAttempt {
  public:
    explicit CreationAttempt(rovikif::SystemId systemId) : hold_(systemId, true) {}
    ~CreationAttempt() {
        Entry* entry = hold_.entry();
        if (entry == nullptr || succeeded_)
            return;
        if (hold_.inserted() || !entry->entity.IsLoaded()) {
            RefuseCalls(*entry);
            Discard(*entry);
        }
    }
    CreationAttempt(const CreationAttempt&) = delete;
    CreationAttempt& operator=(const CreationAttempt&) = delete;

    Entry* GetEntry() const { return hold_.entry(); }
    void Succeeded() { succeeded_ = true; }

  private:
    LifecycleHold hold_;
    bool succeeded_ = false;
};

// The calling thread marked as the one running the module's CreateSystem on the entry, for
// as long as the object lives: its calls back into the library reach the module, which no
// other thread's do before the creation has succeeded. A thread without a record (memory
// exhausted) gets no mark; its calls answer as a system without a module in any case.
class CreatingThread {
  public:
    explicit CreatingThread(Entry& entry) : entry_(entry) {
        entry_.creator.store(rovikif::protection::Record(), std::memory_order_relaxed);
    }
    ~CreatingThread() { entry_.creator.store(nullptr, std::memory_order_relaxed); }
    CreatingThread(const CreatingThread&) = delete;
    CreatingThread& operator=(const CreatingThread&) = delete;

  private:
    Entry& entry_;
};

// Frees the entry's module: calls are refused and waited for first.
void UnloadModule(Entry& entry) {
    RefuseCalls(entry);
    if (rovikif::ThreadIsCalling(rovikif::protection::threadRecord, &entry))
        return; // freed with the entry when the call on this thread returns
    entry.entity.Unload();
}

// The traced arguments of the lifecycle exports, by the names of their rows.
#define ROVIKIF_LIFECYCLE_EXPORT(Result, Export, Parameters)                                       \
    void TraceArgumentsOf##Export(rovikif::TracedCall& traced,                                     \
                                  ROVIKIF_DECLARE_PARAMETERS(Parameters)) {                        \
        ROVIKIF_TRACE_ARGUMENTS(Parameters)                                                        \
    }
#include "RovikOperations.def"

// GetSystemModulePath's by hand: the buffer as its address, since the host's bytes there are
// no text unless the call wrote one; the answer chosen behind chosenBy.
void TraceArgumentsOfGetSystemModulePath(rovikif::TracedCall& traced, int systemId,
                                         const char* buffer, int size, const int* chosenBy) {
    try {
        traced.Argument("systemId", systemId);
        traced.Argument("buffer", static_cast<const void*>(buffer));
        traced.Argument("size", size);
        traced.Argument("chosenBy", chosenBy);
    } catch (...) {
    }
}

// The variable's value when it is set and not empty: read into a buffer on the stack where
// it fits, through the utility library's reader otherwise (which reads a value too long for
// any path as empty).
std::string OverrideValue(const char* name) {
    char value[512];
    const std::uint32_t length =
        VEKO_KALM::platform::GetEnvironmentValue(name, value, sizeof value);
    if (length == 0)
        return std::string();
    if (length < sizeof value)
        return std::string(value, length);
    return VEKO_KALM::ReadEnvironmentVariable(name);
}

// The module a user names in place of the host's, and which variable named it.
struct Override {
    std::string path; // empty when neither variable is set
    int chosenBy = ROVIKIF_MODULE_OF_HOST;
};

// ROVIKIF_MODULE_OVERRIDE_<id> for one system (ROVIKIF_MODULE_OVERRIDE_M5 for system -5),
// else ROVIKIF_MODULE_OVERRIDE for every one. An unchanged host can so be pointed at another
// module. Read at every creation, so its cost stays small while neither is set: one pass over
// the environment's names, and the two look-ups only when a name begins as theirs.
Override ModuleOverride(int systemId) {
    static constexpr char kGeneral[] = "ROVIKIF_MODULE_OVERRIDE";
    if (!VEKO_KALM::platform::MayHaveNamesStartingWith(kGeneral))
        return Override();
    char name[sizeof kGeneral + 24];
    std::memcpy(name, kGeneral, sizeof kGeneral - 1);
    char* end = name + sizeof kGeneral - 1;
    *end++ = '_';
    long long id = systemId;
    if (id < 0) {
        *end++ = 'M';
        id = -id;
    }
    // The digits by hand: std::to_chars would export a unique symbol of its digit table,
    // which keeps the library from being unloaded.
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + id % 10);
        id /= 10;
    } while (id != 0);
    while (count > 0)
        *end++ = digits[--count];
    *end = '\0';
    Override chosen{OverrideValue(name), ROVIKIF_MODULE_OF_SYSTEM_OVERRIDE};
    if (chosen.path.empty())
        chosen = {OverrideValue(kGeneral), ROVIKIF_MODULE_OF_OVERRIDE};
    if (chosen.path.empty())
        chosen.chosenBy = ROVIKIF_MODULE_OF_HOST;
    return chosen;
}

// The creation behind both creation exports; modulePath is never null.
int CreateSystemUnguarded(const char* exportName, int systemId, const char* modulePath,
                          void* hostData1, void* hostData2, char** errorText,
                          rovikif::CallOutcome& outcome) {
    rovikif::SetErrorText(rovikif::kUnavailableMessage);
    *errorText = nullptr;
    CreationAttempt attempt(systemId);
    if (attempt.GetEntry() == nullptr) {
        *errorText = rovikif::ErrorText;
        return kLibraryFailure;
    }
    Entry& entry = *attempt.GetEntry();
    VEKO_KALM::uDll& entity = entry.entity;

    const Override overridden = ModuleOverride(systemId);
    if (!overridden.path.empty()) {
        TraceLine(VEKO_KALM::kTraceWarning,
                  "RovikIF: module for system %d overridden: %s (the host named %s)", systemId,
                  VEKO_KALM::EscapingControls(overridden.path).c_str(),
                  VEKO_KALM::EscapingControls(modulePath).c_str());
        modulePath = overridden.path.c_str();
    }

    // A created system keeps the module it holds, and the record of its file.
    const bool loadedBefore = entity.IsLoaded();
    if (!entity.FindAndLoad(modulePath, -1)) {
        *errorText = rovikif::ErrorText;
        TraceLine(VEKO_KALM::kTraceWarning, "RovikIF: Loading Rovik entity code %s failed",
                  VEKO_KALM::EscapingControls(modulePath).c_str());
        return kLibraryFailure;
    }
    if (!loadedBefore) {
        entry.moduleFile = entity.GetLoadedFile();
        if (entry.moduleFile.empty())
            entry.moduleFile = entity.GetModuleName();
        entry.moduleChosenBy = overridden.chosenBy;
    }
    auto create = reinterpret_cast<RovikEntity_CreateSystem_fn>(entity.GetFunction("CreateSystem"));
    if (create == nullptr) {
        outcome = {rovikif::Answered::kMissing, "CreateSystem"};
        rovikif::AppendErrorText("\n");
        rovikif::AppendErrorText(rovikif::kNoCreateSystemMessage);
        *errorText = rovikif::ErrorText;
        TraceLine(VEKO_KALM::kTraceError, "RovikIF: %s", rovikif::ErrorText);
        UnloadModule(entry);
        return kLibraryFailure;
    }

    int result = 0;
    outcome.answered = rovikif::Answered::kModule;
    bool returned = false;
    {
        const CreatingThread creating(entry);
        returned = rovikif::CallIntoModule(
            exportName, [&] { result = create(systemId, hostData1, hostData2, errorText); },
            [](const char*) {});
    }
    if (!returned) {
        // Answered as a module that cannot be loaded.
        UnloadModule(entry);
        *errorText = rovikif::ErrorText;
        return kLibraryFailure;
    }
    if (*errorText != nullptr) {
        TraceLine(VEKO_KALM::kTraceError, "RovikIF: CreateSystem() function call failed");
        *errorText = rovikif::ErrorText;
        UnloadModule(entry);
        return result;
    }
    // Only now do other threads' calls reach the module (a created system's did all along):
    // none sees a module whose CreateSystem has not returned, or whose creation failed.
    entry.live.store(true, rovikif::protection::kPublish);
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

int ReleaseSystemUnguarded(const char* exportName, int systemId, char** errorText,
                           rovikif::CallOutcome& outcome) {
    *errorText = nullptr;
    TraceLine(VEKO_KALM::kTraceError, "RovikIF: ReleaseSystem()");
    LifecycleHold hold(systemId, false);
    Entry* entry = hold.entry();
    if (entry == nullptr || !entry->entity.IsLoaded()) {
        *errorText = rovikif::ErrorText;
        return kLibraryFailure;
    }

    auto release =
        reinterpret_cast<RovikEntity_ReleaseSystem_fn>(entry->entity.GetFunction("ReleaseSystem"));
    if (release == nullptr) {
        outcome = {rovikif::Answered::kMissing, "ReleaseSystem"};
        return 0;
    }
    outcome.answered = rovikif::Answered::kModule;
    // Calls that began before run to their end first; calls from now on find no module.
    RefuseCalls(*entry);
    // The host asked for the release: the system is gone even when the module failed it, or
    // ended the thread inside it.
    struct DiscardAtEnd {
        Entry& entry;
        ~DiscardAtEnd() { Discard(entry); }
    } discard{*entry};
    const int result = CallModuleRelease(exportName, release, systemId, errorText);
    return result < 0 ? result : systemId;
}

// The system's module file and what chose it; false for a system without a module. The entry
// is held, so that it is not freed meanwhile, and its fields are read under its lifecycle
// lock, which creations and releases take: none runs meanwhile. A thread inside a call on the
// system, or running its creation or release (a module calling back), reads without taking it:
// a release on another thread holds the lock while it waits for that call, and the thread's
// own lifecycle operation holds it already; nothing writes the fields meanwhile.
bool ReadModuleFile(rovikif::SystemId systemId, std::string& file, int& chosenBy) {
    bool inserted = false;
    Entry* const entry = rovikif::Registry.Hold(systemId, false, inserted);
    if (entry == nullptr)
        return false;
    struct Held {
        Entry* entry;
        ~Held() { rovikif::Registry.Drop(entry); }
    } const held{entry};
    const rovikif::ThreadRecord* self = rovikif::protection::threadRecord;
    const std::uint32_t selfId = VEKO_KALM::platform::CurrentThreadId();
    const bool own = rovikif::ThreadIsCalling(self, entry) ||
                     entry->lifecycleThread.load(std::memory_order_relaxed) == selfId;
    // Taken when not the thread's own; an abandoned system answers as one without a module.
    struct Lifecycle {
        Entry* entry;
        bool taken;
        ~Lifecycle() {
            if (taken)
                entry->LeaveLifecycle();
        }
    } lifecycle{entry, false};
    if (!own) {
        lifecycle.taken = entry->TakeLifecycle(selfId);
        if (!lifecycle.taken || entry->removed)
            return false;
    }
    // A created system, or the one whose CreateSystem this thread runs.
    const bool created =
        entry->live.load(rovikif::protection::kCheck) ||
        (self != nullptr && entry->creator.load(std::memory_order_relaxed) == self);
    if (!created || !entry->entity.IsLoaded())
        return false;
    file = entry->moduleFile;
    chosenBy = entry->moduleChosenBy;
    return true;
}

// The buffer gets the whole path or, when it does not fit, an empty text: a path cut short
// could name another file.
int GetSystemModulePathUnguarded(int systemId, char* buffer, int size, int* chosenBy,
                                 char** errorText, rovikif::CallOutcome& outcome) {
    *errorText = nullptr;
    const bool writable = buffer != nullptr && size > 0;
    if (writable)
        buffer[0] = '\0';
    if (chosenBy != nullptr)
        *chosenBy = ROVIKIF_MODULE_NONE;
    std::string file;
    int chosen = ROVIKIF_MODULE_NONE;
    if (!ReadModuleFile(systemId, file, chosen)) {
        *errorText = rovikif::ErrorText;
        return 0;
    }
    outcome.answered = rovikif::Answered::kModule;
    if (chosenBy != nullptr)
        *chosenBy = chosen;
    if (writable && file.size() < static_cast<std::size_t>(size))
        std::memcpy(buffer, file.c_str(), file.size() + 1);
    return file.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                           : static_cast<int>(file.size());
}

int CreateSystemGuarded(const char* exportName, int systemId, const char* modulePath,
                        void* hostData1, void* hostData2, char** errorText,
                        rovikif::CallOutcome& outcome) {
    rovikif::RunTraceStartup();
    return rovikif::GuardExport(exportName, errorText, kLibraryFailure, [&] {
        return CreateSystemUnguarded(exportName, systemId, modulePath, hostData1, hostData2,
                                     errorText, outcome);
    });
}

int ReleaseSystemGuarded(const char* exportName, int systemId, char** errorText,
                         rovikif::CallOutcome& outcome) {
    return rovikif::GuardExport(exportName, errorText, kLibraryFailure, [&] {
        return ReleaseSystemUnguarded(exportName, systemId, errorText, outcome);
    });
}

} // namespace

// Each export hands its own name to the boundary and to its calls into the module, for the
// record of an error caught there.
extern "C" ROVIKIF_API int CreateSystem(int systemId, const std::string& modulePath,
                                        void* hostData1, void* hostData2, char** errorText) {
    rovikif::CallOutcome outcome;
    if (!rovikif::CallTraceOn())
        return CreateSystemGuarded(__func__, systemId, modulePath.c_str(), hostData1, hostData2,
                                   errorText, outcome);
    rovikif::TracedCall traced(__func__);
    const int result = CreateSystemGuarded(__func__, systemId, modulePath.c_str(), hostData1,
                                           hostData2, errorText, outcome);
    TraceArgumentsOfCreateSystem(traced, systemId, modulePath, hostData1, hostData2);
    traced.Finish(systemId, result, outcome, *errorText);
    return result;
}

extern "C" ROVIKIF_API int CreateSystemFromPath(int systemId, const char* modulePath,
                                                void* hostData1, void* hostData2,
                                                char** errorText) {
    rovikif::CallOutcome outcome;
    const char* const path = modulePath != nullptr ? modulePath : "";
    if (!rovikif::CallTraceOn())
        return CreateSystemGuarded(__func__, systemId, path, hostData1, hostData2, errorText,
                                   outcome);
    rovikif::TracedCall traced(__func__);
    const int result =
        CreateSystemGuarded(__func__, systemId, path, hostData1, hostData2, errorText, outcome);
    TraceArgumentsOfCreateSystemFromPath(traced, systemId, modulePath, hostData1, hostData2);
    traced.Finish(systemId, result, outcome, *errorText);
    return result;
}

// Traced, the release's record is followed by the summary of the calls made on the system.
extern "C" ROVIKIF_API int ReleaseSystem(int systemId, char** errorText) {
    rovikif::CallOutcome outcome;
    if (!rovikif::CallTraceOn())
        return ReleaseSystemGuarded(__func__, systemId, errorText, outcome);
    rovikif::TracedCall traced(__func__);
    const int result = ReleaseSystemGuarded(__func__, systemId, errorText, outcome);
    TraceArgumentsOfReleaseSystem(traced, systemId);
    traced.Finish(systemId, result, outcome, *errorText);
    rovikif::WriteCallSummary(systemId);
    return result;
}

extern "C" ROVIKIF_API int GetSystemModulePath(int systemId, char* buffer, int size, int* chosenBy,
                                               char** errorText) {
    rovikif::CallOutcome outcome;
    const auto answer = [&] {
        return rovikif::GuardExport(__func__, errorText, 0, [&] {
            return GetSystemModulePathUnguarded(systemId, buffer, size, chosenBy, errorText,
                                                outcome);
        });
    };
    if (!rovikif::CallTraceOn())
        return answer();
    rovikif::TracedCall traced(__func__);
    const int result = answer();
    TraceArgumentsOfGetSystemModulePath(traced, systemId, buffer, size, chosenBy);
    traced.Finish(systemId, result, outcome, *errorText);
    return result;
}
