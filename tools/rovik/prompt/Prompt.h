// rovik without a command: the interactive prompt.
#pragma once

namespace rovik {

struct Options;

// The interactive prompt on standard input: line editing on a terminal where libedit is
// available, plain lines otherwise.
int RunPrompt(const Options& options);

} // namespace rovik
