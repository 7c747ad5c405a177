// rovik's commands (rovik run, check, verify, timeline): a row each, which main.cpp adds to the
// command line in the table's order and runs when it was given. Without a command, or with
// -c, main.cpp runs the prompt or the lines itself.
#pragma once

#include "common/Options.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace rovik {

// What runs a command once the command line is parsed; answers the exit status.
using CommandRun = std::function<int()>;

struct Subcommand {
    const char* name;
    const char* description;
    // Adds the command's arguments and options to `command` (its own, and those of `options`
    // it takes); answers what runs it.
    CommandRun (*add)(CLI::App& command, Options& options);
};

// The commands, in the order --help lists them.
const std::vector<Subcommand>& Subcommands();

// The options of a session (--module, --system, --trace, --trace-calls), which rovik without
// a command takes as well.
void AddSessionOptions(CLI::App& app, Options& options);

} // namespace rovik
