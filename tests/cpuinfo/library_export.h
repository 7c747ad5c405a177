// The address of a symbol exported by the RovikIF library this test program is linked with.
#pragma once

#include <string>

namespace rovikif_test {

// Null when the library does not export the name.
const void* LibraryExport(const std::string& name);

} // namespace rovikif_test
