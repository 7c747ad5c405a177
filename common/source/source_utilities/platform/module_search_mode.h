// Which bare-name search the module loaders of both platforms make.
#pragma once

namespace VEKO_KALM {
namespace platform {

// Whether ROVIKIF_MODULE_SEARCH is "safe", read once, at the process's first load: a bare
// module name is then searched only in the executable's directory and the system's.
bool SafeModuleSearch();

} // namespace platform
} // namespace VEKO_KALM
