// The test build's free-space query: the test sets the answer in an environment variable
// and reads back, from another one, which directory was asked about.
#pragma once

namespace rovikif_test {

// "fail": the query fails; a decimal number: that many bytes are available; unset or empty:
// plenty of room (kScriptedPlentyOfBytes). Any other text fails the query as well.
constexpr const char* kScriptedFreeBytesVariable = "ROVIKIF_TEST_FREE_BYTES";
constexpr unsigned long long kScriptedPlentyOfBytes = 1ULL << 40;

// Set by every query: kQueriedNull for a null directory, otherwise kQueriedPrefix followed
// by the directory as given (so an empty directory still leaves a non-empty value).
constexpr const char* kQueriedDirectoryVariable = "ROVIKIF_TEST_FREE_BYTES_QUERIED";
constexpr const char* kQueriedNull = "null";
constexpr const char* kQueriedPrefix = "dir:";

} // namespace rovikif_test
