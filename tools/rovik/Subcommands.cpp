// The table of rovik's commands: each command's arguments and options, and what runs it.
#include "Subcommands.h"

#include "check/Check.h"
#include "script/RunScript.h"
#include "script/Script.h"
#include "timeline/Timeline.h"
#include "verify/Verify.h"

#include <memory>
#include <string>

namespace rovik {

namespace {

// A system id is a number of the scripts' syntax (decimal, or hexadecimal after 0x) that
// fits an int; it is handed on in decimal.
CLI::Validator SystemId() {
    return CLI::Validator(
        [](std::string& text) {
            long long value = 0;
            switch (ReadNumber(text, ValueType::kInt, value)) {
            case NumberRead::kValue:
                text = std::to_string(value);
                return std::string();
            case NumberRead::kOutOfRange:
                return text + " is out of range (" + RangeText(ValueType::kInt) + ")";
            case NumberRead::kNotANumber:
                break;
            }
            return "expected a number (decimal, or hexadecimal after 0x), not " + text;
        },
        "");
}

void AddSystemOption(CLI::App& app, Options& options, const char* help) {
    app.add_option("--system", options.system, help)->transform(SystemId())->capture_default_str();
}

// rovik run [SCRIPT]
CommandRun AddRun(CLI::App& command, Options& options) {
    auto script = std::make_shared<std::string>();
    command.add_option("SCRIPT", *script, "the script; standard input when absent or -");
    AddSessionOptions(command, options);
    return [&options, script] { return RunScript(options, *script); };
}

// rovik check MODULE [--system ID] [--json]
CommandRun AddCheck(CLI::App& command, Options& options) {
    auto module = std::make_shared<std::string>();
    command.add_option("MODULE", *module, "the module's path")->required();
    AddSystemOption(command, options, "system id for the trial creation");
    auto json = std::make_shared<bool>(false);
    command.add_flag("--json", *json, "print the report as one JSON object");
    return [&options, module, json] {
        return CheckModule(options, *module, *json ? CheckFormat::kJson : CheckFormat::kText);
    };
}

// rovik verify MODULE [--threads N] [--seconds S] [--seed N] [--acts] [--json]
CommandRun AddVerify(CLI::App& command, Options&) {
    auto verify = std::make_shared<VerifyOptions>();
    command.add_option("MODULE", verify->module, "the module's path")->required();
    command.add_option("--threads", verify->threads, "threads of the threads stage")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    command.add_option("--seconds", verify->seconds, "how long the threads call")
        ->check(CLI::Range(0.01, 3600.0))
        ->capture_default_str();
    command
        .add_option("--seed", verify->seed,
                    "the seed of the threads' calls (default: a new one, reported)")
        ->each([verify](const std::string&) { verify->seedGiven = true; });
    command.add_flag("--acts", verify->acts,
                     "also call the operations that act on the target (reset, units, pins); "
                     "always on the simulator");
    command.add_flag("--json", verify->json, "print the report as one JSON object");
    // For the tests and for the children rovik verify runs; not in --help.
    command.add_option("--hang-limit", verify->hangLimit)
        ->check(CLI::Range(0.1, 3600.0))
        ->group("");
    command.add_option("--cycles", verify->cycles)->check(CLI::Range(0, 100000))->group("");
    command.add_option("--stage", verify->stage)->group("");
    command.add_option("--resume-after", verify->resumeAfter)->group("");
    command.add_option("--avoid", verify->avoid)->group("");
    return
        [verify] { return verify->stage.empty() ? VerifyModule(*verify) : VerifyStage(*verify); };
}

// rovik timeline LOG [LOG] [-o PAGE] [--json EVENTS]
CommandRun AddTimeline(CLI::App& command, Options&) {
    auto timeline = std::make_shared<TimelineOptions>();
    command
        .add_option("LOG", timeline->logs,
                    "the log file; two logs, A and B, are drawn side by side on one page")
        ->required()
        ->expected(1, 2);
    command.add_option("-o,--output", timeline->html,
                       "the page (default: LOG with \".html\" appended, for two logs A's "
                       "name with \".compare.html\" in place of its extension; when it is "
                       "standard output, rovik's own lines go to standard error)");
    command.add_option("--json", timeline->json,
                       "also write the calls as trace events (Trace Event Format), of one "
                       "log only; not the page's file, however spelt");
    return [timeline] { return MakeTimeline(*timeline); };
}

} // namespace

const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> subcommands = {
        {"run", "run a session script (a file, or - for standard input)", AddRun},
        {"check", "report what RovikIF finds in an entity module", AddCheck},
        {"verify",
         "stress an entity module in child processes: its lifecycle, its operations with "
         "boundary values, its error texts, calls from many threads",
         AddVerify},
        {"timeline", "draw the call records of a RovikIF log as a page, a lane per system",
         AddTimeline},
    };
    return subcommands;
}

void AddSessionOptions(CLI::App& app, Options& options) {
    app.add_option("--module", options.module,
                   "entity module (default: the simulator beside rovik, or in its installation's "
                   "library directory)");
    AddSystemOption(app, options, "system id to create");
    app.add_option("--trace", options.traceLevel,
                   "set VEKO_TRACE_LOGGING (1-6) for the run and print the log file")
        ->check(CLI::Range(1, 6));
    app.add_flag("--trace-calls", options.traceCalls,
                 "set ROVIKIF_TRACE_CALLS=1 for the run: a record of every call in the log file");
}

} // namespace rovik
