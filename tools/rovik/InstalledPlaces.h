// Where rovik finds what its installation keeps for it: its default module and its document.
#pragma once

#include <string>

namespace rovik {

// The simulator, named as hosts name modules (rovik_sim.dll): beside this program, as in a
// build tree and a release archive; else in the private library directory of an installation
// under a prefix (<prefix>/lib/<multiarch>/rovik/ from <prefix>/bin/, as the Debian packages
// lay it out); beside this program again when neither holds it.
std::string DefaultModule();

// docs/rovik.md of this rovik's installation (the archives' documentation directory, or the
// Debian package's); otherwise the source tree's, named in words.
std::string ToolDocument();

} // namespace rovik
