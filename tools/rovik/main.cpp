// rovik: a debugger host on RovikIF for the simulator entity module, and a checker for
// entity modules.
#include "Check.h"
#include "Commands.h"
#include "Output.h"
#include "RovikVersion.h"
#include "Script.h"
#include "Timeline.h"
#include "verify/Verify.h"

#include "platform/console.h"
#include "platform/program_file.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The simulator built beside this program.
std::string DefaultModule() {
    std::string path = VEKO_KALM::platform::ProgramFilePath();
    const auto separator = path.find_last_of("/\\");
    if (separator == std::string::npos)
        return "rovik_sim.dll";
    return path.substr(0, separator + 1) + "rovik_sim.dll";
}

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
          run); 1 the system cannot be created, or a line too long; 3 as for run;
          130 Ctrl-C where standard input is not a terminal.
  verify: 0 nothing found; 1 findings (each named, with what was seen); 2 a usage error.
  timeline: 0 the page (and the trace events) written; 1 the log cannot be read, holds no
          call records, an output is the log or cannot be written; 2 a usage error (the
          page and the trace events one file, compared once opened).
  all:    1 when the output cannot be written; 128+N ended by signal N (SIGTERM, SIGHUP).
rovik's module line names the file RovikIF loaded for the system, and the variable
(ROVIKIF_MODULE_OVERRIDE, ROVIKIF_MODULE_OVERRIDE_<id>) when one chose it in place of --module.
Without a command or -c, rovik reads operations from standard input as a prompt; at a
terminal on Linux, Ctrl-Z stops it as a job and fg gives back the prompt and the line typed.)";

// The tool's document: the installed one where this rovik is installed (the documentation
// directory from the program's), otherwise the source tree's, beside a build tree.
std::string ToolDocument() {
    const std::filesystem::path program = VEKO_KALM::platform::ProgramFilePath();
    std::filesystem::path installed =
        (program.parent_path() / ROVIK_DOCUMENTS_FROM_PROGRAM / "docs" / "rovik.md")
            .lexically_normal();
    std::error_code ignored;
    if (!program.empty() && std::filesystem::is_regular_file(installed, ignored))
        return installed.make_preferred().string();
    return "docs/rovik.md in RovikIF's source tree";
}

// The exit statuses, and where the script syntax is told.
std::string Footer() {
    return std::string(kExitCodes) + "\nSee " + ToolDocument() +
           " for the script syntax;\nat the prompt \"help\" lists the operations, \"help NAME\" "
           "tells one.";
}

// A system id is a number of the scripts' syntax (decimal, or hexadecimal after 0x) that
// fits an int; it is handed on in decimal.
CLI::Validator SystemId() {
    return CLI::Validator(
        [](std::string& text) {
            long long value = 0;
            switch (rovik::ReadNumber(text, rovik::ValueType::kInt, value)) {
            case rovik::NumberRead::kValue:
                text = std::to_string(value);
                return std::string();
            case rovik::NumberRead::kOutOfRange:
                return text + " is out of range (" + rovik::RangeText(rovik::ValueType::kInt) + ")";
            case rovik::NumberRead::kNotANumber:
                break;
            }
            return "expected a number (decimal, or hexadecimal after 0x), not " + text;
        },
        "");
}

void AddSystemOption(CLI::App& app, rovik::Options& options, const char* help) {
    app.add_option("--system", options.system, help)->transform(SystemId())->capture_default_str();
}

void AddSessionOptions(CLI::App& app, rovik::Options& options) {
    app.add_option("--module", options.module,
                   "entity module (default: the simulator beside rovik)");
    AddSystemOption(app, options, "system id to create");
    app.add_option("--trace", options.traceLevel,
                   "set VEKO_TRACE_LOGGING (1-6) for the run and print the log file")
        ->check(CLI::Range(1, 6));
    app.add_flag("--trace-calls", options.traceCalls,
                 "set ROVIKIF_TRACE_CALLS=1 for the run: a record of every call in the log file");
}

// Parses the command line and runs its command; answers the exit status.
int RunCommand(int argc, char** argv) {
    rovik::Options options;
    options.module = DefaultModule();

    CLI::App app{"rovik: drive a RovikIF entity module (by default the simulator) from a session "
                 "script or a prompt, or check a module."};
    // On Windows CLI11 takes "/x" for the option x: a path from the root would be refused.
    // Set before the subcommands are added, which take the setting over.
    app.allow_windows_style_options(false);
    app.footer(Footer());
    app.set_version_flag("--version", "rovik " ROVIK_VERSION);
    AddSessionOptions(app, options);

    std::vector<std::string> lines;
    app.add_option("-c", lines,
                   "run LINE as a script's line, without a file (repeatable: the lines in order)")
        ->option_text("LINE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

    std::string script;
    CLI::App* run =
        app.add_subcommand("run", "run a session script (a file, or - for standard input)");
    run->add_option("SCRIPT", script, "the script; standard input when absent or -");
    run->footer(Footer());
    AddSessionOptions(*run, options);

    std::string module;
    CLI::App* check = app.add_subcommand("check", "report what RovikIF finds in an entity module");
    check->add_option("MODULE", module, "the module's path")->required();
    check->footer(Footer());
    AddSystemOption(*check, options, "system id for the trial creation");
    bool checkJson = false;
    check->add_flag("--json", checkJson, "print the report as one JSON object");

    rovik::VerifyOptions verifyOptions;
    CLI::App* verify = app.add_subcommand(
        "verify", "stress an entity module in child processes: its lifecycle, its operations "
                  "with boundary values, its error texts, calls from many threads");
    verify->add_option("MODULE", verifyOptions.module, "the module's path")->required();
    verify->add_option("--threads", verifyOptions.threads, "threads of the threads stage")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    verify->add_option("--seconds", verifyOptions.seconds, "how long the threads call")
        ->check(CLI::Range(0.01, 3600.0))
        ->capture_default_str();
    verify
        ->add_option("--seed", verifyOptions.seed,
                     "the seed of the threads' calls (default: a new one, reported)")
        ->each([&](const std::string&) { verifyOptions.seedGiven = true; });
    verify->add_flag("--acts", verifyOptions.acts,
                     "also call the operations that act on the target (reset, units, pins); "
                     "always on the simulator");
    verify->add_flag("--json", verifyOptions.json, "print the report as one JSON object");
    // For the tests and for the children rovik verify runs; not in --help.
    verify->add_option("--hang-limit", verifyOptions.hangLimit)
        ->check(CLI::Range(0.1, 3600.0))
        ->group("");
    verify->add_option("--cycles", verifyOptions.cycles)->check(CLI::Range(0, 100000))->group("");
    verify->add_option("--stage", verifyOptions.stage)->group("");
    verify->add_option("--resume-after", verifyOptions.resumeAfter)->group("");
    verify->add_option("--avoid", verifyOptions.avoid)->group("");
    verify->footer(Footer());

    rovik::TimelineOptions timelineOptions;
    CLI::App* timeline = app.add_subcommand(
        "timeline", "draw the call records of a RovikIF log as a page, a lane per system");
    timeline->add_option("LOG", timelineOptions.log, "the log file")->required();
    timeline->add_option("-o,--output", timelineOptions.html,
                         "the page (default: LOG with \".html\" appended; when it is standard "
                         "output, rovik's own lines go to standard error)");
    timeline->add_option("--json", timelineOptions.json,
                         "also write the calls as trace events (Trace Event Format); not the "
                         "page's file, however spelt");
    timeline->footer(Footer());
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? rovik::kExitDone : rovik::kExitUsage;
    }
    if (!lines.empty() && (*run || *check || *timeline || *verify)) {
        std::fprintf(stderr, "rovik: -c runs its lines as a script: it takes no command\n");
        return rovik::kExitUsage;
    }
    // Caught here so that the stack unwinds and every session releases its systems.
    try {
        if (!lines.empty())
            return rovik::RunLines(options, lines);
        if (*run)
            return rovik::RunScript(options, script);
        if (*check)
            return rovik::CheckModule(
                options, module, checkJson ? rovik::CheckFormat::kJson : rovik::CheckFormat::kText);
        if (*timeline)
            return rovik::MakeTimeline(timelineOptions);
        if (*verify)
            return verifyOptions.stage.empty() ? rovik::VerifyModule(verifyOptions)
                                               : rovik::VerifyStage(verifyOptions);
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
