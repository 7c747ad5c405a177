// An entity module's file as RovikIF's loader finds it: found by the library's search, its
// export table read from the file without loading it, and loaded as the library loads it.
// What rovik check reports on, and why a session's system cannot be created.
#pragma once

#include "platform/module_exports.h"
#include "platform/modules.h"

#include <string>
#include <vector>

namespace rovik {

// The module's file as RovikIF's loader finds it, and its exports read from the file.
struct ModuleFile {
    std::string name;       // as the host names it
    std::string loaderName; // what RovikIF hands the loader
    std::string file;       // the file found, or what was looked for
    bool found = false;
    VEKO_KALM::platform::ModuleFileExports read;
    std::string failure; // why RovikIF cannot load it; empty when its exports were read
};

// Finds the module named as RovikIF's loader would and reads its export table. The failure
// names what was looked for and where when the file is missing, and otherwise the file: its
// export table that cannot be read, or RovikIF itself in place of an entity module.
ModuleFile ReadModule(const std::string& module);

// Loads the module as RovikIF does; null with the loader's reason when it does not load.
VEKO_KALM::platform::ModuleHandle LoadModuleFile(const ModuleFile& module, std::string& failure);

// Whether the names hold that name.
bool Exports(const std::vector<std::string>& names, const char* name);

// Why RovikIF cannot load the module or finds no CreateSystem in it, in check's words: the
// file looked for and missing, what is wrong with the file or its export table, the missing
// CreateSystem, or the loader's answer when rovik loads the module itself (which runs its
// start-up code). Empty when it loads and exports CreateSystem.
std::string WhyModuleCannotBeLoaded(const std::string& module);

} // namespace rovik
