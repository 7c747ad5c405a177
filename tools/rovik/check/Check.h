// rovik check's report: as lines for a reader, or as one JSON object for a program.
#pragma once

#include "common/Options.h"

#include <string>

namespace rovik {

enum class CheckFormat { kText, kJson };

// Reports what RovikIF would find in the module, in the format asked for; the exit status
// is the same in both.
int CheckModule(const Options& options, const std::string& module, CheckFormat format);

} // namespace rovik
