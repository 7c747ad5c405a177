// The limits of session lines, shared by the script reader and the prompt.
#pragma once

#include <cstddef>

namespace rovik {

// The longest line rovik takes, without its line end: a longer one is a script error.
constexpr std::size_t kMaxLineLength = 64 * 1024;
// The error of a longer line.
constexpr const char* kLineTooLong = "line too long";

} // namespace rovik
