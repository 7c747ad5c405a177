// The test build's local time: the test sets it in an environment variable, which child
// processes inherit as well.
#pragma once

namespace rovikif_test {

// "YYYY-MM-DD hh:mm:ss.mmm": every reading of the local time gives that moment. Unset or
// empty: the real local time. Any other text stops the program.
constexpr const char* kScriptedLocalTimeVariable = "ROVIKIF_TEST_LOCAL_TIME";

} // namespace rovikif_test
