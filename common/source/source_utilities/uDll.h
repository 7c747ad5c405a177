// One dynamic module of the operating system: loaded by name, asked for entry points by
// name, freed again. Owns its module handle and is never copied.
#pragma once

#include "platform/fork.h"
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
    // compile time, and a success with no error text held does nothing more. The error text
    // is written under a lock, only when a look-up fails or follows a failed one.
    void* GetFunction(const platform::EntryPointName& entryPoint) {
        if (moduleHandle_ == nullptr)
            return nullptr;
        void* address = platform::FindEntryPoint(moduleHandle_, entryPoint);
        if (address == nullptr || holdsErrorText_.load(std::memory_order_relaxed))
            return UpdateErrorText(address);
        return address;
    }
    void* GetFunction(const char* entryPointName) {
        return GetFunction(platform::EntryPointName(entryPointName));
    }

    bool IsLoaded() const { return moduleHandle_ != nullptr; }

    // True when a module was held and has been freed.
    bool Unload();

    const std::string& GetModuleName() const { return moduleName_; }
    int GetLoadMode() const { return loadMode_; }
    const std::string& GetErrorText() const { return errorText_; }

  private:
    // After a look-up: the text of its error code when it failed, cleared when it succeeded.
    // Returns the address.
    void* UpdateErrorText(void* address);

    std::string moduleName_;
    int loadMode_;
    void* moduleHandle_ = nullptr;
    std::string errorText_;
    std::atomic<bool> holdsErrorText_{false};
    platform::ForkHeldLock errorTextLock_;
};

// Formats the code with the printf format ("%d" when null) into at most 1023 characters,
// replacing or appending to the output; returns the output's characters.
const char* FormatErrorCode(std::uint32_t code, std::string& output, bool append,
                            const char* format);

} // namespace VEKO_KALM
