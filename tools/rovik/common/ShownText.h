// Script and log text as rovik's messages quote it: the tool's one escaping, so that no byte
// of a file reaches the terminal as it is.
#pragma once

#include <string>
#include <string_view>

namespace rovik {

// The text escaped and cut short: printable ASCII as it is, but for '\' and '"', each
// escaped with a backslash; every other byte as \xNN; cut at 120 characters, never inside
// an escape, and then marked with an ellipsis (U+2026).
std::string Shown(std::string_view text);

} // namespace rovik
