// Where rovik starts counting a script's lines: at 1. Kept apart so that a test build can
// link the rest of rovik with a count that starts high (tests/rovik).
#include "script/Script.h"

namespace rovik {

std::uint64_t FirstScriptLine() {
    return 1;
}

} // namespace rovik
