// The commands of rovik: run a script, the interactive prompt, check a module.
#pragma once

#include <string>
#include <vector>

namespace rovik {

// Exit statuses.
constexpr int kExitDone = 0;          // the script ran to its end; the module checked out
constexpr int kExitFailed = 1;        // a script error; no system created; a module failing a check
constexpr int kExitUsage = 2;         // the command line is wrong
constexpr int kExitUnmet = 3;         // the script ran, and an expectation was not met
constexpr int kExitInterrupted = 130; // Ctrl-C ended a script (128 + the number of SIGINT)

struct Options {
    std::string module;
    int system = 1;
    int traceLevel = 0;      // 0: leave VEKO_TRACE_LOGGING as it is
    bool traceCalls = false; // set ROVIKIF_TRACE_CALLS=1
};

// Runs the script (a file, or standard input for "" and "-").
int RunScript(const Options& options, const std::string& script);
// Runs the lines as a script (rovik -c LINE ...), named "-c" in messages.
int RunLines(const Options& options, const std::vector<std::string>& lines);

// The interactive prompt on standard input: line editing on a terminal where libedit is
// available, plain lines otherwise.
int RunPrompt(const Options& options);

// Reports what RovikIF would find in the module.
int CheckModule(const Options& options, const std::string& module);

// Why RovikIF cannot load the module or finds no CreateSystem in it, in check's words: the
// file looked for and missing, what is wrong with the file or its export table, the missing
// CreateSystem, or the loader's answer when rovik loads the module itself (which runs its
// start-up code). Empty when it loads and exports CreateSystem.
std::string WhyModuleCannotBeLoaded(const std::string& module);

} // namespace rovik
