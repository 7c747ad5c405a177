// rovik run and rovik -c: a script read whole, every line checked, then run on a new session.
#pragma once

#include <string>
#include <vector>

namespace rovik {

struct Options;

// Runs the script (a file, or standard input for "" and "-").
int RunScript(const Options& options, const std::string& script);
// Runs the lines as a script (rovik -c LINE ...), named "-c" in messages.
int RunLines(const Options& options, const std::vector<std::string>& lines);

} // namespace rovik
