// rovik's exit statuses. docs/rovik.md's table "Exit status" and --help (main.cpp's
// kExitCodes) tell them; the test rovik.exit_statuses holds the three alike.
#pragma once

namespace rovik {

constexpr int kExitDone = 0;          // the script ran to its end; the module checked out
constexpr int kExitFailed = 1;        // a script error; no system created; a module failing a check
constexpr int kExitUsage = 2;         // the command line is wrong
constexpr int kExitUnmet = 3;         // the script ran, and an expectation was not met
constexpr int kExitInterrupted = 130; // Ctrl-C ended a script (128 + the number of SIGINT)

} // namespace rovik
