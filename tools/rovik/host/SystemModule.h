// The module file RovikIF loaded for a system, and what chose it: the host's path or an
// override variable.
#pragma once

#include <string>

namespace rovik {

// The file RovikIF loaded for the system (GetSystemModulePath), with what chose it
// (ROVIKIF_MODULE_OF_*) stored through chosenBy; false when RovikIF holds no module file for
// the system.
bool SystemModuleFile(int system, std::string& file, int* chosenBy);

// The variable that chose a system's module file (ROVIKIF_MODULE_OVERRIDE,
// ROVIKIF_MODULE_OVERRIDE_5, ROVIKIF_MODULE_OVERRIDE_M5 for system -5); empty for the host's
// path.
std::string OverrideVariable(int chosenBy, int system);

} // namespace rovik
