// One dynamic module of the operating system: loaded by name, asked for entry points by
// name, freed again. Owns its module handle and is never copied.
#pragma once

#include "platform/modules.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace VEKO_KALM {

class uDll {
  public:
    // A null name gives an empty one; the mode -1 ("no mode") is kept as 0.
    uDll(const char* moduleName, int loadMode);
    ~uDll();
    uDll(const uDll&) = delete;
    uDll& operator=(const uDll&) = delete;

    // Loads the module at the path, with ".dll" removed from the last component of its
    // platform file name so that the loader adds its default extension. True when a module is held
    // afterwards; a held module is kept whatever the path. The mode -1 keeps the recorded mode.
    // Raises source_utilities_error when the working directory cannot be read.
    bool FindAndLoad(const char* path, int loadMode);

    // The name FindAndLoad hands the loader for the path: its platform file name with ".dll"
    // removed from the last component, so that the loader adds its default extension.
    static std::string LoaderName(const char* path);

    // Appends the platform's file name for the module name (".dll" added unless its last
    // path component holds it already) to the output; returns the output's characters.
    static const char* GetPlatformName(std::string& output, const char* moduleName);

    // Loads the module under exactly this name. The mode -1 records 0. A module held
    // already is freed once the new one is loaded; when the load fails it stays held.
    // RovikIF itself, or a copy of it, is refused as a module the loader cannot load (193):
    // the loader hands back the library itself (or loads a second instance), whose
    // CreateSystem takes a standard string where an entity module's takes host data.
    bool Load(const char* moduleName, int loadMode);

    // Whether the loaded module is RovikIF or a copy of it: it exports RovikIF's own
    // CreateSystemFromPath, which no entity module does (a module that only links RovikIF
    // does not export it itself).
    static bool IsRovikLibrary(platform::ModuleHandle module);

    // Address of the entry point, looked up afresh by name, or null. Inline: the forwarders
    // call it at every call, from any thread, with their constant names' hashes made at
    // compile time. A failure records its error code for GetErrorText and a success clears
    // it, each only when that changes the code held: no lock, and no write at all while the
    // answers stay the same.
    void* GetFunction(const platform::EntryPointName& entryPoint) {
        if (moduleHandle_ == nullptr)
            return nullptr;
        void* address = platform::FindEntryPoint(moduleHandle_, entryPoint);
        if (address == nullptr || lookupError_.load(std::memory_order_relaxed) != 0)
            return RecordLookup(address);
        return address;
    }
    void* GetFunction(const char* entryPointName) {
        return GetFunction(platform::EntryPointName(entryPointName));
    }

    // The same look-up, recording nothing: for an entry point tried first, whose absence
    // another one makes good (a module may have either).
    void* FindFunction(const platform::EntryPointName& entryPoint) const {
        return moduleHandle_ != nullptr ? platform::FindEntryPoint(moduleHandle_, entryPoint)
                                        : nullptr;
    }

    bool IsLoaded() const { return moduleHandle_ != nullptr; }

    // True when a module was held and has been freed.
    bool Unload();

    const std::string& GetModuleName() const { return moduleName_; }
    // The file the held module was loaded from (platform::LoadedModuleFile); empty when no
    // module is held or the loader does not say.
    std::string GetLoadedFile() const {
        return moduleHandle_ != nullptr ? platform::LoadedModuleFile(moduleHandle_) : std::string();
    }
    int GetLoadMode() const { return loadMode_; }
    // The last look-up's error text ("GetLastError() returned 127") when it failed; otherwise
    // the last failed load's text, empty when the last load succeeded. Tests read it.
    std::string GetErrorText() const;

  private:
    // After a look-up: its error code when it failed, 0 when it succeeded, stored only when
    // it differs from the one held. Returns the address.
    void* RecordLookup(void* address);

    std::string moduleName_;
    int loadMode_;
    void* moduleHandle_ = nullptr;
    std::string errorText_; // the failed load's; written by the loading thread alone
    // The last look-up's error code (0: it succeeded, or none failed since the load), written
    // by any thread that calls into the module.
    std::atomic<std::uint32_t> lookupError_{0};
};

// Formats the code with the printf format ("%d" when null) into at most 1023 characters,
// replacing or appending to the output; returns the output's characters.
const char* FormatErrorCode(std::uint32_t code, std::string& output, bool append,
                            const char* format);

} // namespace VEKO_KALM
