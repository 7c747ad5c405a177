// Test builds only: rovik counting a script's lines from 2^32 - 1, so that a short script
// reaches the line numbers of a script of more than 2^32 lines.
#include "script/Script.h"

namespace rovik {

std::uint64_t FirstScriptLine() {
    return 4294967295u;
}

} // namespace rovik
