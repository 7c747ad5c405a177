// rovik: a debugger host on RovikIF for the simulator entity module, and a checker for
// entity modules.
#include "CompleteCommandLine.h"
#include "InstalledPlaces.h"
#include "RovikVersion.h"
#include "Subcommands.h"
#include "common/ExitStatus.h"
#include "common/Options.h"
#include "common/Output.h"
#include "prompt/Prompt.h"
#include "script/RunScript.h"

#include "platform/console.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

// What each command's exit statuses mean, as docs/rovik.md's table "Exit status" gives them
// (the test rovik.exit_statuses compares the two).
constexpr const char* kExitCodes = R"(Exit status:
  run, -c: 0 the script ran to its end (operations that answered a failure included) and
          every expect line held; 1 a script error, or the system cannot be created (a
          simulator command, run, halt, access or clock, on a module without the
          simulator's controls is a script error of its line: the script ends there);
          2 a usage error; 3 the script ran to its end and an expectation was not met;
          130 Ctrl-C stopped it (every system released).
  check:  0 the module exports CreateSystem and its trial creation and release succeed;
          1 otherwise (the step that failed is named); 2 a usage error.
  prompt: 0 after quit or end of input (at a terminal Ctrl-C drops the line, or stops a
          run); 1 the system cannot be created, or a line too long; 2 a usage
          error; 3 as for run; 130 Ctrl-C where standard input is not a
          terminal.
  verify: 0 nothing found; 1 findings (each named, with what was seen); 2 a usage error.
  timeline: 0 the page (and the trace events) written; 1 a log cannot be read, holds no
          call records, an output is a log or cannot be written; 2 a usage error (the
          page and the trace events one file, compared once opened; --json with two logs).
  all:    1 when the output cannot be written; 128+N ended by signal N (SIGTERM, SIGHUP).
rovik's module line names the file RovikIF loaded for the system, and the variable
(ROVIKIF_MODULE_OVERRIDE, ROVIKIF_MODULE_OVERRIDE_<id>) when one chose it in place of --module.
Without a command or -c, rovik reads operations from standard input as a prompt; at a
terminal on Linux, Ctrl-Z stops it as a job and fg gives back the prompt and the line typed.)";

// The exit statuses, and where the script syntax is told.
std::string Footer() {
    return std::string(kExitCodes) + "\nSee " + rovik::ToolDocument() +
           " for the script syntax;\nat the prompt \"help\" lists the operations, \"help NAME\" "
           "tells one.";
}

// Parses the command line and runs its command; answers the exit status.
int RunCommand(int argc, char** argv) {
    rovik::Options options;
    options.module = rovik::DefaultModule();

    CLI::App app{"rovik: drive a RovikIF entity module (by default the simulator) from a session "
                 "script or a prompt, or check a module."};
    // On Windows CLI11 takes "/x" for the option x: a path from the root would be refused.
    // Set before the subcommands are added, which take the setting over.
    app.allow_windows_style_options(false);
    app.footer(Footer());
    app.set_version_flag("--version", "rovik " ROVIK_VERSION);
    rovik::AddSessionOptions(app, options);

    std::vector<std::string> lines;
    app.add_option("-c", lines,
                   "run LINE as a script's line, without a file (repeatable: the lines in order)")
        ->option_text("LINE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

    // The commands of the table, each run when it was given.
    std::vector<std::pair<CLI::App*, rovik::CommandRun>> commands;
    for (const rovik::Subcommand& subcommand : rovik::Subcommands()) {
        CLI::App* command = app.add_subcommand(subcommand.name, subcommand.description);
        command->footer(Footer());
        commands.emplace_back(command, subcommand.add(*command, options));
    }
    app.require_subcommand(0, 1);

    // The shell's completion asks rovik what a word of its command line may be.
    if (argc >= 2 && std::string(argv[1]) == rovik::kCompleteOption)
        return rovik::CompleteCommandLine(app, std::vector<std::string>(argv + 2, argv + argc));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? rovik::kExitDone : rovik::kExitUsage;
    }
    const bool commandGiven = std::any_of(commands.begin(), commands.end(),
                                          [](const auto& command) { return bool(*command.first); });
    if (!lines.empty() && commandGiven) {
        std::fprintf(stderr, "rovik: -c runs its lines as a script: it takes no command\n");
        return rovik::kExitUsage;
    }
    // Caught here so that the stack unwinds and every session releases its systems.
    try {
        if (!lines.empty())
            return rovik::RunLines(options, lines);
        for (const auto& [command, run] : commands) {
            if (*command)
                return run();
        }
        return rovik::RunPrompt(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rovik: %s\n", error.what());
        return rovik::kExitFailed;
    }
}

} // namespace

int main(int argc, char** argv) {
    VEKO_KALM::platform::PrepareStandardStreams();
    return rovik::FinishOutput(RunCommand(argc, argv));
}
