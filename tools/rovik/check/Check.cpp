// rovik check: what RovikIF finds in a module, and the names it would miss. The module's
// export table is read from the file first, without loading it; the module is loaded only
// for one trial creation and release, once it exports CreateSystem. The report is printed as
// lines as it is found, or as one JSON object at the end.
#include "check/Check.h"
#include "check/UtcTime.h"
#include "common/AnswerText.h"
#include "common/ExitStatus.h"
#include "common/JsonText.h"
#include "common/NearNames.h"
#include "host/CreationFailure.h"
#include "host/ModuleFile.h"
#include "host/SystemModule.h"
#include "host/TraceSettings.h"

#include "OperationList.h"

#include "platform/console.h"
#include "platform/file_facts.h"
#include "platform/modules.h"
#include "rovikif/rovikif.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform = VEKO_KALM::platform;

namespace rovik {

namespace {

struct LookedUp {
    const char* entryPoint;
    std::string reachedBy; // the export of RovikIF that calls it
};

// Every entry point RovikIF looks up, in the order of its exports.
std::vector<LookedUp> LookedUpEntryPoints() {
    std::vector<LookedUp> lookedUp;
#define ROVIKIF_LIFECYCLE_ENTRY_POINT(EntryPoint, PassedOn)                                        \
    lookedUp.push_back({#EntryPoint, #EntryPoint});
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    lookedUp.push_back({#EntryPoint, #Export});
    // The entry point tried first is marked so once its fallback is known.
#define ROVIKIF_FALLBACK_ENTRY_POINT(Export, EntryPoint, PassedOn)                                 \
    lookedUp.back().reachedBy += " (first)";                                                       \
    lookedUp.push_back({#EntryPoint, std::string(#Export " (when ") + lookedUp.back().entryPoint + \
                                         " is missing)"});
#include "RovikOperations.def"
    return lookedUp;
}

// Names RovikIF does not look up although its exports carry them: an export whose entry
// point has another name, unless RovikIF looks that name up as well.
struct Rename {
    const char* exported;
    const char* lookedUp;
};
std::vector<Rename> Renames(const std::vector<LookedUp>& lookedUp) {
    const auto isLookedUp = [&](const char* name) {
        return std::any_of(lookedUp.begin(), lookedUp.end(), [&](const LookedUp& entry) {
            return std::string(entry.entryPoint) == name;
        });
    };
    std::vector<Rename> renames;
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    if (!isLookedUp(#Export))                                                                      \
        renames.push_back({#Export, #EntryPoint});
#include "RovikOperations.def"
    return renames;
}

// A C++ name (Itanium "_Z...", Microsoft "?...").
bool IsCxxName(std::string_view exported) {
    return exported.rfind("_Z", 0) == 0 || exported.rfind('?', 0) == 0;
}

// The C++ name of a function of that name outside any class or namespace, which is what a
// missing extern "C" gives: Itanium "_Z<length><name><parameters>", Microsoft "?name@@...". A
// member or a namespace's function of the same name
// (_ZN5clang7CodeGen11CGDebugInfo11CreateMacro..., ?CreateMacro@CGDebugInfo@@...) is another
// function.
bool IsMangledFormOf(const std::string& exported, const std::string& name) {
    return exported.rfind("_Z" + std::to_string(name.size()) + name, 0) == 0 ||
           exported.rfind("?" + name + "@@", 0) == 0;
}

// An export under which RovikIF would miss an entry point, and what kind of miss it is.
struct NearMiss {
    std::string exported;
    const char* kind; // "export name", "C++ name" or "similar name"
    std::string text;
};

struct EntryPointFound {
    const char* name;
    std::string reachedBy;
    bool exported = false;
    std::vector<NearMiss> nearMisses;
    // The module's own references to it are bound by the loader's search of the process.
    bool boundFromOutside = false;
};

// How far an export's name may be from a looked-up one to be its near miss: the same letters
// in another case (0), or one letter left out, added, changed, or two neighbours swapped (1).
// A name that differs more is another function: the C library exports getpass, three letters
// off GetDPMask, and nobody meant one for the other.
constexpr std::size_t kNearMissDistance = 1;

// Each entry point RovikIF looks up, whether the module exports it, and the exports that
// RovikIF would miss it under: one named after RovikIF's export where the entry point has
// another name; and, for an entry point the module does not export, its C++ names and the
// exports RovikIF never looks up whose names are a slip of it (letter case, or one letter:
// kNearMissDistance), nearest first.
std::vector<EntryPointFound> FindEntryPoints(const std::vector<std::string>& exports) {
    const std::vector<LookedUp> lookedUp = LookedUpEntryPoints();
    const std::vector<Rename> renames = Renames(lookedUp);
    std::vector<std::string_view> neverLookedUp;
    for (const std::string& name : exports) {
        const bool looked = std::any_of(lookedUp.begin(), lookedUp.end(),
                                        [&](const LookedUp& e) { return name == e.entryPoint; });
        if (!looked && !IsCxxName(name))
            neverLookedUp.push_back(name);
    }
    const auto missed = [](const std::string& exported, const char* name) {
        return "exports " + exported + ", which RovikIF never looks up: it looks up " + name;
    };

    // An export counts as a miss of the looked-up names nearest to it, and only of those the
    // module does not export: reserveEmuPin is ReserveEmuPin's, not ReleaseEmuPin's too, and
    // CreateSystems, a letter off CreateSystem that the module exports, is nobody's.
    std::vector<std::vector<std::string>> near(lookedUp.size());
    std::map<std::string, std::size_t> nearest;
    for (std::size_t i = 0; i < lookedUp.size(); ++i) {
        const std::string_view name = lookedUp[i].entryPoint;
        // Nearest first, ties in the export table's order. Only names within the distance's
        // reach in length can be near.
        std::vector<std::pair<std::size_t, std::string_view>> candidates;
        for (const std::string_view candidate : neverLookedUp) {
            const std::size_t longer = std::max(candidate.size(), name.size());
            const std::size_t shorter = std::min(candidate.size(), name.size());
            if (longer - shorter > kNearMissDistance)
                continue;
            const std::size_t distance = NameDistance(candidate, name);
            if (distance <= kNearMissDistance)
                candidates.emplace_back(distance, candidate);
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [distance, candidate] : candidates) {
            near[i].emplace_back(candidate);
            const auto [at, inserted] = nearest.emplace(std::string(candidate), distance);
            if (!inserted)
                at->second = std::min(at->second, distance);
        }
    }

    std::vector<EntryPointFound> found;
    for (std::size_t i = 0; i < lookedUp.size(); ++i) {
        const LookedUp& entry = lookedUp[i];
        EntryPointFound point{
            entry.entryPoint, entry.reachedBy, Exports(exports, entry.entryPoint), {}};
        for (const Rename& rename : renames) {
            if (std::string(rename.lookedUp) == entry.entryPoint &&
                Exports(exports, rename.exported))
                point.nearMisses.push_back(
                    {rename.exported, "export name", missed(rename.exported, entry.entryPoint)});
        }
        if (!point.exported) {
            for (const std::string& name : exports) {
                if (IsMangledFormOf(name, entry.entryPoint))
                    point.nearMisses.push_back({name, "C++ name",
                                                std::string(entry.entryPoint) +
                                                    " is exported only as the C++ name " + name +
                                                    ": declare it extern \"C\""});
            }
            for (const std::string& name : near[i]) {
                const std::size_t distance = NameDistance(name, entry.entryPoint);
                const bool noted =
                    std::any_of(point.nearMisses.begin(), point.nearMisses.end(),
                                [&](const NearMiss& miss) { return miss.exported == name; });
                if (noted || distance > nearest[name])
                    continue;
                const bool caseOnly = distance == 0;
                point.nearMisses.push_back(
                    {name, "similar name",
                     missed(name, entry.entryPoint) +
                         (caseOnly ? " (the names differ in letter case only)" : "")});
            }
        }
        found.push_back(std::move(point));
    }
    return found;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

// An answer of the trial: the result, and the error text handed back with it (copied, since
// the module's text goes with the module).
struct Answered {
    int result = 0;
    std::optional<std::string> text;
};

Answered Keep(int result, const char* text) {
    return {result, text != nullptr ? std::optional<std::string>(text) : std::nullopt};
}

std::string AnswerText(const Answered& answer) {
    return std::to_string(answer.result) +
           (answer.text ? ", error " + Quoted(answer.text->c_str()) : "");
}

// The module file RovikIF loaded for the trial's system, and the variable that chose it (empty
// for the name checked).
struct RovikIFModule {
    std::string file;
    std::string chosenBy;
};

// What the trial found.
struct TrialFound {
    std::string loadedAs;
    Answered created;
    std::optional<RovikIFModule> module; // when RovikIF held the system
    std::optional<Answered> released;    // when RovikIF held the system
};

// The file RovikIF loaded for the system (GetSystemModulePath), when it holds one.
std::optional<RovikIFModule> ModuleOfTheSystem(int system) {
    std::string file;
    int chosenBy = ROVIKIF_MODULE_NONE;
    if (!SystemModuleFile(system, file, &chosenBy))
        return std::nullopt;
    return RovikIFModule{file, OverrideVariable(chosenBy, system)};
}

// The whole report: what check found, step by step.
struct Report {
    std::string module;
    ModuleFile file;
    std::optional<platform::FileFacts> facts;
    std::string whyNoFacts; // why `facts` is empty
    std::vector<EntryPointFound> entryPoints;
    std::optional<TrialFound> trial;
    std::string problem; // why the module cannot be used; empty when it can
    std::string warning; // the trial's
};

// "A", "A and B", "A, B and C".
std::string NameList(const std::vector<const char*>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return list;
}

// The entry points the module exports whose own references the loader binds by name.
std::vector<const char*> BoundFromOutside(const Report& report) {
    std::vector<const char*> names;
    for (const EntryPointFound& entry : report.entryPoints) {
        if (entry.boundFromOutside)
            names.push_back(entry.name);
    }
    return names;
}

// Every warning of the report, joined: the trial's, and the entry points that the module's own
// calls reach through the loader.
std::string Warning(const Report& report) {
    std::string warning = report.warning;
    const std::vector<const char*> bound = BoundFromOutside(report);
    if (!bound.empty()) {
        warning += warning.empty() ? "" : "; ";
        warning += "its own calls to " + NameList(bound) + " go to the first definition of " +
                   (bound.size() == 1 ? "the name" : "each name") +
                   " in the process, RovikIF's export of it when the host links RovikIF, not to "
                   "the module's own: link it with -Wl,-Bsymbolic";
    }
    return warning;
}

// The lines of the entry points RovikIF looks up and the names it would miss.
void PrintEntryPoints(const std::vector<EntryPointFound>& entryPoints) {
    std::printf("\nentry points RovikIF looks up:\n");
    int found = 0;
    for (const EntryPointFound& entry : entryPoints) {
        found += entry.exported ? 1 : 0;
        std::printf("  %-8s %-32s for %s\n", entry.exported ? "yes" : "MISSING", entry.name,
                    entry.reachedBy.c_str());
    }
    std::printf("  %d of %zu exported\n", found, entryPoints.size());
    bool firstBound = true;
    for (const EntryPointFound& entry : entryPoints) {
        if (!entry.boundFromOutside)
            continue;
        if (firstBound)
            std::printf("\nentry points its own code calls through the loader's search of the "
                        "process:\n");
        firstBound = false;
        std::printf("  %s\n", entry.name);
    }
    bool first = true;
    for (const EntryPointFound& entry : entryPoints) {
        for (const NearMiss& miss : entry.nearMisses) {
            if (first)
                std::printf("\nnear misses:\n");
            first = false;
            std::printf("  %s\n", miss.text.c_str());
        }
    }
}

// Why a creation that handed back an error text failed. The module exports CreateSystem as
// its file reads, so the file reader knows no reason why RovikIF would not find it.
std::string FailureWithText(const Answered& created) {
    if (created.result != 1)
        return "its CreateSystem answered " + std::to_string(created.result) +
               " with an error text, which RovikIF replaced with its unavailability text";
    if (const std::string notFound = CreateSystemNotFound(created.text.value_or(""), "");
        !notFound.empty())
        return notFound;
    return "its CreateSystem failed: it raised an exception or reported an error (RovikIF "
           "answers 1 with its unavailability text for both; --trace 2 shows which)";
}

// One load, creation and release through RovikIF. The module is held by rovik for the
// trial, so that RovikIF's load finds the instance whose load was reported and a failed
// creation does not load it afresh. Sets report.problem to which step failed and why, unless
// every step answered as it should; a module without ReleaseSystem passes with a warning.
// The lines are printed as the trial goes when `print` is set, so that they stand even when
// the module takes the process down.
void Trial(const Options& options, Report& report, bool print) {
    const ModuleFile& module = report.file;
    const bool hasRelease = Exports(module.read.names, "ReleaseSystem");
    if (print) {
        std::printf("\none creation and release through RovikIF (system %d), the module loaded "
                    "for it:\n",
                    options.system);
        std::fflush(stdout);
    }
    std::string failure;
    platform::ModuleHandle handle = LoadModuleFile(module, failure);
    if (handle == nullptr) {
        if (print)
            std::printf("  not loaded: %s\n", failure.c_str());
        report.problem = "it does not load: " + failure;
        return;
    }
    TrialFound trial;
    const std::string loaded = platform::LoadedModuleFile(handle);
    trial.loadedAs = loaded.empty() ? module.file : loaded;
    if (print) {
        std::printf("  loaded as %s\n", trial.loadedAs.c_str());
        if (!loaded.empty() && !SameFile(loaded, module.file))
            std::printf("  (not the file whose export table is listed above, %s)\n",
                        module.file.c_str());
        std::fflush(stdout);
    }

    ApplyTraceLevel(options);
    char* text = nullptr;
    const int created = CreateSystem(options.system, report.module, nullptr, nullptr, &text);
    trial.created = Keep(created, text);
    if (print)
        std::printf("  CreateSystem: %s\n", AnswerText(trial.created).c_str());
    ReportTraceLog(options);
    // RovikIF holds the system whenever the module reported no error text.
    const bool held = text == nullptr;
    if (!held) {
        failure = FailureWithText(trial.created);
    } else if (created != 0) {
        failure = "its CreateSystem answered " + std::to_string(created) +
                  " without an error text (RovikIF keeps such a system created; it was "
                  "released again)";
    }
    if (held) {
        // The file RovikIF loaded is the module checked, unless an override chose another.
        trial.module = ModuleOfTheSystem(options.system);
        if (trial.module && !SameFile(trial.module->file, module.file)) {
            const std::string chooser = trial.module->chosenBy.empty()
                                            ? std::string()
                                            : ", chosen by " + trial.module->chosenBy;
            if (print)
                std::printf("  RovikIF loaded %s%s\n", trial.module->file.c_str(), chooser.c_str());
            if (failure.empty())
                failure = "RovikIF loaded " + trial.module->file + chooser + ", not " +
                          module.file + ": the trial tried that module, not this one";
        }
        text = nullptr;
        const int released = ReleaseSystem(options.system, &text);
        trial.released = Keep(released, text);
        if (print)
            std::printf("  ReleaseSystem: %s\n", AnswerText(*trial.released).c_str());
        const int expected = hasRelease ? options.system : 0;
        if (released != expected && failure.empty())
            failure = "its ReleaseSystem answered " + AnswerText(*trial.released) +
                      ", not the system id " + std::to_string(options.system);
        else if (!hasRelease)
            report.warning =
                "it exports no ReleaseSystem: the systems it creates are never released";
    }
    platform::UnloadModule(handle);
    report.trial = std::move(trial);
    report.problem = failure;
}

// Standard output sent to standard error for as long as it lives.
class OutputSentToError {
  public:
    OutputSentToError() : sent_(platform::SendStandardOutputToError()) {}
    ~OutputSentToError() {
        if (sent_)
            platform::RestoreStandardOutput();
    }
    OutputSentToError(const OutputSentToError&) = delete;
    OutputSentToError& operator=(const OutputSentToError&) = delete;

  private:
    bool sent_;
};

std::string FactsText(const platform::FileFacts& facts) {
    return facts.path + ", " + std::to_string(facts.size) + " bytes, modified " +
           UtcTimeText(facts.modified);
}

// The facts of the file read, whatever it turned out to be; why there are none when it is not
// a regular file or there is no file.
void ReadFacts(Report& report) {
    const ModuleFile& file = report.file;
    if (!file.found) {
        report.whyNoFacts = file.failure;
        return;
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file.file, error);
    platform::FileFacts facts;
    if (std::filesystem::is_directory(status))
        report.whyNoFacts = file.file + " is a directory";
    else if (!error && !std::filesystem::is_regular_file(status))
        report.whyNoFacts = file.file + " is not a regular file";
    else if (!platform::ReadFileFacts(file.file.c_str(), facts))
        report.whyNoFacts = "the facts of " + file.file + " cannot be read";
    else
        report.facts = facts;
}

std::string JsonAnswer(const Answered& answer) {
    return "{\"result\": " + std::to_string(answer.result) +
           ", \"text\": " + (answer.text ? JsonString(*answer.text) : "null") + "}";
}

std::string JsonTextOrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text);
}

// The report as one JSON object (docs/rovik.md): the module as named, the file's facts, the
// entry points with their near misses, the trial's answers, the verdict.
std::string ReportJson(const Options& options, const Report& report) {
    std::string out = "{\n  \"module\": " + JsonString(report.module) + ",\n  \"file\": ";
    if (report.facts) {
        out += "{\"path\": " + JsonString(report.facts->path) +
               ", \"size\": " + std::to_string(report.facts->size) +
               ", \"modified\": " + JsonString(UtcTimeText(report.facts->modified)) +
               ", \"found\": " + JsonString(report.file.file) + "}";
    } else {
        out += "null";
    }
    out += ",\n  \"whyNoFile\": " + JsonTextOrNull(report.facts ? "" : report.whyNoFacts);
    out += ",\n  \"entryPoints\": [";
    bool firstEntry = true;
    for (const EntryPointFound& entry : report.entryPoints) {
        out += firstEntry ? "\n" : ",\n";
        firstEntry = false;
        out += "    {\"name\": " + JsonString(entry.name) +
               ", \"for\": " + JsonString(entry.reachedBy) +
               ", \"exported\": " + (entry.exported ? "true" : "false") +
               ", \"boundFromOutside\": " + (entry.boundFromOutside ? "true" : "false") +
               ", \"nearMisses\": [";
        bool firstMiss = true;
        for (const NearMiss& miss : entry.nearMisses) {
            out += firstMiss ? "" : ", ";
            firstMiss = false;
            out += "{\"name\": " + JsonString(miss.exported) +
                   ", \"kind\": " + JsonString(miss.kind) + ", \"text\": " + JsonString(miss.text) +
                   "}";
        }
        out += "]}";
    }
    out += report.entryPoints.empty() ? "],\n  \"trial\": " : "\n  ],\n  \"trial\": ";
    if (report.trial) {
        std::string module = "null";
        if (report.trial->module)
            module = "{\"path\": " + JsonString(report.trial->module->file) +
                     ", \"chosenBy\": " + JsonTextOrNull(report.trial->module->chosenBy) + "}";
        out += "{\"system\": " + std::to_string(options.system) +
               ", \"loadedAs\": " + JsonString(report.trial->loadedAs) +
               ",\n            \"loadedByRovikIF\": " + module +
               ",\n            \"create\": " + JsonAnswer(report.trial->created) +
               ",\n            \"release\": " +
               (report.trial->released ? JsonAnswer(*report.trial->released) : "null") + "}";
    } else {
        out += "null";
    }
    out += ",\n  \"usable\": ";
    out += report.problem.empty() ? "true" : "false";
    out += ",\n  \"warning\": " + JsonTextOrNull(Warning(report)) +
           ",\n  \"problem\": " + JsonTextOrNull(report.problem) + "\n}\n";
    return out;
}

} // namespace

int CheckModule(const Options& options, const std::string& module, CheckFormat format) {
    if (module.empty()) {
        std::fprintf(stderr, "rovik check: MODULE is empty\nRun with --help for more "
                             "information.\n");
        return kExitUsage;
    }
    const bool text = format == CheckFormat::kText;
    Report report;
    report.module = module;
    if (text)
        std::printf("rovik check: %s\n", module.c_str());
    report.file = ReadModule(module);
    ReadFacts(report);
    if (!report.file.failure.empty()) {
        report.problem = report.file.failure;
        if (text) {
            std::printf("  not loaded: %s\n", report.problem.c_str());
            if (report.facts)
                std::printf("  file %s\n", FactsText(*report.facts).c_str());
        } else {
            std::fputs(ReportJson(options, report).c_str(), stdout);
        }
        return kExitFailed;
    }
    report.entryPoints = FindEntryPoints(report.file.read.names);
    for (EntryPointFound& entry : report.entryPoints)
        entry.boundFromOutside = Exports(report.file.read.boundFromOutside, entry.name);
    if (text) {
        std::printf("  %s: its export table read from the file, without loading it\n",
                    report.file.file.c_str());
        std::printf("  file %s\n",
                    report.facts ? FactsText(*report.facts).c_str() : "facts cannot be read");
        PrintEntryPoints(report.entryPoints);
    }

    const bool hasCreate = Exports(report.file.read.names, "CreateSystem");
    if (!hasCreate) {
        report.problem = "the module exports no CreateSystem (not loaded, no creation tried)";
    } else if (text) {
        Trial(options, report, true);
    } else {
        // Whatever the trial writes to standard output (trace records, the module's own
        // lines) goes to standard error, so that standard output holds the report alone.
        const OutputSentToError sent;
        Trial(options, report, false);
    }

    if (!text) {
        std::fputs(ReportJson(options, report).c_str(), stdout);
    } else if (!hasCreate) {
        std::printf("\nrovik check: %s\n", report.problem.c_str());
    } else if (!report.problem.empty()) {
        std::printf("\nrovik check: the module cannot be used: %s\n", report.problem.c_str());
    } else if (const std::string warning = Warning(report); !warning.empty()) {
        std::printf("\nrovik check: the module can be used, but %s\n", warning.c_str());
    } else {
        std::printf("\nrovik check: the module can be used\n");
    }
    return report.problem.empty() ? kExitDone : kExitFailed;
}

} // namespace rovik
