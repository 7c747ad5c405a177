// rovik verify, the parent: each stage runs in a child process of rovik itself, whose lines
// tell the calls it makes and what it finds; a child that crashes, aborts or stops answering
// is reported with the stage and the call it was making, and a stage of single calls goes on
// after that call in a new child. The report is lines for a reader, or one JSON object.
#include "verify/Verify.h"
#include "common/ExitStatus.h"
#include "common/JsonText.h"
#include "verify/VerifyProtocol.h"

#include "platform/child_process.h"
#include "platform/program_file.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace platform = VEKO_KALM::platform;

namespace rovik {

using verify::ParseProtocolLine;

namespace {

struct StageInfo {
    const char* name;
    const char* title;
    bool resumable; // its calls stand alone: a new child goes on after the one that failed
};

const StageInfo kStages[] = {
    {"lifecycle", "lifecycle", false},
    {"scalar", "scalar operations", true},
    {"texts", "error texts", true},
    {"threads", "threads", false},
};

// A child that crashes again and again is not restarted for ever.
constexpr int kMostRestarts = 8;

struct Finding {
    std::string name; // "scalar.exception"
    std::string call;
    std::string seen;
    std::string script; // empty: none
    std::string lastCalls;
    std::string seed;
};

struct Timing {
    std::string operation, calls, median, p99, max;
};

struct StageReport {
    const StageInfo* stage;
    std::vector<Finding> findings;
    std::vector<std::string> skipped;
    std::vector<std::string> notes;
    std::vector<Timing> times;
};

struct Report {
    std::string module;
    std::string seed;
    std::vector<StageReport> stages;
    std::size_t Findings() const {
        std::size_t count = 0;
        for (const StageReport& stage : stages)
            count += stage.findings.size();
        return count;
    }
};

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::vector<std::string> ChildArguments(const VerifyOptions& options, const char* stage,
                                        long resumeAfter) {
    std::vector<std::string> arguments = {"verify",
                                          "--stage",
                                          stage,
                                          "--resume-after",
                                          std::to_string(resumeAfter),
                                          "--threads",
                                          std::to_string(options.threads),
                                          "--seconds",
                                          Number(options.seconds),
                                          "--hang-limit",
                                          Number(options.hangLimit),
                                          "--cycles",
                                          std::to_string(options.cycles)};
    if (options.seedGiven) {
        arguments.push_back("--seed");
        arguments.push_back(std::to_string(options.seed));
    }
    if (options.acts)
        arguments.push_back("--acts");
    for (const std::string& call : options.avoid) {
        arguments.push_back("--avoid");
        arguments.push_back(call);
    }
    arguments.push_back(options.module);
    return arguments;
}

// A child that goes on after a crash says again what the first said.
void AddOnce(std::vector<std::string>& texts, const std::string& text) {
    if (std::find(texts.begin(), texts.end(), text) == texts.end())
        texts.push_back(text);
}

// Runs one child of the stage from after the call `resumeAfter`; answers the index of the
// call that crashed or hung it, or -2 when the stage came to its end.
long RunChild(const VerifyOptions& options, StageReport& report, Report& whole, long resumeAfter) {
    const StageInfo& stage = *report.stage;
    const std::string qualified = std::string(stage.name) + ".";
    platform::ChildProcess child;
    std::string failure;
    if (!child.Start(platform::ProgramFilePath(), ChildArguments(options, stage.name, resumeAfter),
                     failure)) {
        report.findings.push_back(
            {qualified + "not-run", "", "rovik cannot start its child: " + failure, "", "", ""});
        return -2;
    }
    // The threads child watches its own calls; its lines come every fraction of a second.
    const bool threads = std::string(stage.name) == "threads";
    const int limit = static_cast<int>((options.hangLimit + (threads ? 5 : 0)) * 1000);
    long callIndex = -1;
    std::string call, script, lastCalls;
    bool ended = false, hung = false;
    std::string line;
    std::vector<std::string> fields;
    for (;;) {
        const platform::ChildProcess::Read read = child.ReadLine(line, limit);
        if (read == platform::ChildProcess::Read::kEnd)
            break;
        if (read == platform::ChildProcess::Read::kTimeout) {
            hung = true;
            child.Kill();
            break;
        }
        if (!ParseProtocolLine(line, fields) || fields.empty())
            continue;
        const std::string& kind = fields[0];
        const auto field = [&](std::size_t i) {
            return i < fields.size() ? fields[i] : std::string();
        };
        if (kind == "call") {
            callIndex = std::stol(field(1));
            call = field(2);
            script = field(3);
        } else if (kind == "finding") {
            report.findings.push_back(
                {qualified + field(1), field(2), field(3), field(4), field(5), field(6)});
        } else if (kind == "skipped") {
            AddOnce(report.skipped, field(1));
        } else if (kind == "note") {
            AddOnce(report.notes, field(1));
        } else if (kind == "time") {
            // A child that goes on after a crash times the rest of the operations again.
            const bool timed =
                std::any_of(report.times.begin(), report.times.end(),
                            [&](const Timing& t) { return t.operation == field(1); });
            if (!timed)
                report.times.push_back({field(1), field(2), field(3), field(4), field(5)});
        } else if (kind == "seed") {
            whole.seed = field(1);
        } else if (kind == "last") {
            lastCalls = field(1);
        } else if (kind == "end") {
            ended = true;
        }
    }
    const platform::ChildEnding ending = child.Wait();
    if (ended && !hung && !ending.abnormal && ending.code == 0)
        return -2;
    Finding finding;
    finding.call = call.empty() ? "the stage's start" : call;
    finding.script = script;
    if (threads) {
        finding.lastCalls = lastCalls;
        finding.seed = whole.seed;
        finding.script.clear();
    }
    if (hung) {
        finding.name = qualified + "hang";
        finding.seen = "the call had not returned after " + Number(options.hangLimit) +
                       " s; the child was ended (no stack is taken: the platform layer gives none)";
    } else {
        finding.name = qualified + "crash";
        finding.seen = "the process ended with " + ending.text + " during the call" +
                       (threads ? " (the threads' last calls as last reported, within 0.2 s)" : "");
    }
    report.findings.push_back(finding);
    return callIndex;
}

std::string ScriptText(const VerifyOptions& options, const Finding& finding) {
    if (finding.script.empty())
        return "";
    return "# rovik verify found " + finding.name + " in " + options.module + "\n" +
           "# replay: rovik run --module " + options.module + " SCRIPT\n" + finding.script + "\n";
}

void Indented(const std::string& text, const char* indent) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::printf("%s%s\n", indent, text.substr(start, end - start).c_str());
        start = end + 1;
    }
}

void PrintText(const VerifyOptions& options, const Report& report) {
    std::printf("rovik verify: %s\n", options.module.c_str());
    for (const StageReport& stage : report.stages) {
        std::printf("\n%s:\n", stage.stage->title);
        for (const Finding& finding : stage.findings) {
            std::printf("  FINDING %s: %s\n", finding.name.c_str(), finding.call.c_str());
            Indented(finding.seen, "    ");
            if (!finding.lastCalls.empty()) {
                std::printf("    the threads' last calls (seed %s: --seed %s reruns the stage):\n",
                            finding.seed.c_str(), finding.seed.c_str());
                Indented(finding.lastCalls, "      ");
            }
            const std::string script = ScriptText(options, finding);
            if (!script.empty()) {
                std::printf("    script:\n");
                Indented(script, "      ");
            }
        }
        for (const std::string& skipped : stage.skipped)
            std::printf("  skipped: %s\n", skipped.c_str());
        for (const std::string& note : stage.notes)
            std::printf("  %s\n", note.c_str());
        if (!stage.times.empty()) {
            std::printf("  %-32s %6s %12s %12s %12s\n", "time of each call (us)", "calls", "median",
                        "99th", "max");
            for (const Timing& time : stage.times)
                std::printf("  %-32s %6s %12s %12s %12s\n", time.operation.c_str(),
                            time.calls.c_str(), time.median.c_str(), time.p99.c_str(),
                            time.max.c_str());
        }
    }
    if (!report.seed.empty())
        std::printf("\nseed %s (--seed %s reruns the threads stage)\n", report.seed.c_str(),
                    report.seed.c_str());
    const std::size_t count = report.Findings();
    std::printf("\n%zu finding%s\n", count, count == 1 ? "" : "s");
}

std::string JsonList(const std::vector<std::string>& texts) {
    std::string list = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        list += (i > 0 ? "," : "") + JsonString(texts[i]);
    return list + "]";
}

std::string OrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

void PrintJson(const VerifyOptions& options, const Report& report) {
    std::string json = "{\"module\":" + JsonString(options.module) +
                       ",\"seed\":" + (report.seed.empty() ? "null" : report.seed) +
                       ",\"findings\":" + std::to_string(report.Findings()) + ",\"stages\":[";
    for (std::size_t s = 0; s < report.stages.size(); ++s) {
        const StageReport& stage = report.stages[s];
        json += std::string(s > 0 ? "," : "") + "{\"name\":" + JsonString(stage.stage->name) +
                ",\"findings\":[";
        for (std::size_t f = 0; f < stage.findings.size(); ++f) {
            const Finding& finding = stage.findings[f];
            json += std::string(f > 0 ? "," : "") + "{\"name\":" + JsonString(finding.name) +
                    ",\"call\":" + JsonString(finding.call) +
                    ",\"seen\":" + JsonString(finding.seen) +
                    ",\"script\":" + OrNull(ScriptText(options, finding)) +
                    ",\"last_calls\":" + OrNull(finding.lastCalls) +
                    ",\"seed\":" + (finding.seed.empty() ? "null" : finding.seed) + "}";
        }
        json += "],\"skipped\":" + JsonList(stage.skipped) + ",\"notes\":" + JsonList(stage.notes) +
                ",\"times\":[";
        for (std::size_t t = 0; t < stage.times.size(); ++t) {
            const Timing& time = stage.times[t];
            json += std::string(t > 0 ? "," : "") + "{\"operation\":" + JsonString(time.operation) +
                    ",\"calls\":" + time.calls + ",\"median_us\":" + time.median +
                    ",\"p99_us\":" + time.p99 + ",\"max_us\":" + time.max + "}";
        }
        json += "]}";
    }
    json += "]}\n";
    std::fputs(json.c_str(), stdout);
}

} // namespace

// The call of a single-call finding's script: its last line.
std::string LastLine(const std::string& script) {
    const std::size_t end = script.find_last_of('\n');
    return end == std::string::npos ? script : script.substr(end + 1);
}

int VerifyModule(const VerifyOptions& given) {
    VerifyOptions options = given;
    Report report;
    report.module = options.module;
    for (const StageInfo& stage : kStages) {
        report.stages.push_back({&stage, {}, {}, {}, {}});
        StageReport& stageReport = report.stages.back();
        long resumeAfter = -1;
        for (int restart = 0; restart <= kMostRestarts; ++restart) {
            const long failedAt = RunChild(options, stageReport, report, resumeAfter);
            if (failedAt == -2 || !stage.resumable || failedAt < 0)
                break;
            resumeAfter = failedAt;
            // The later stages do not make the call again.
            options.avoid.push_back(LastLine(stageReport.findings.back().script));
        }
    }
    if (options.json)
        PrintJson(options, report);
    else
        PrintText(options, report);
    return report.Findings() == 0 ? kExitDone : kExitFailed;
}

} // namespace rovik
