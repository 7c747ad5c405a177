// The call trace and the module override, in a process of their own per case: the trace's
// variable is read once per process, the log file is this process's.
#include "rovikif/rovikif.h"

#include "OperationList.h"
#include "allocation_counter.h"
#include "entity_module.h"
#include "operation_arguments.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using rovikif_test::EntityModule;

namespace {

// A traced process: its own profile, the trace level (1 unless given; empty leaves it unset),
// and the call trace on or off, set before the first call of the process.
class Traced : public testing::Test {
  protected:
    void SetUpTrace(bool callTrace, const char* level = "1") {
        ASSERT_TRUE(rovikif_test::SetEnvironment("USERPROFILE", profile_.Path()));
        ASSERT_TRUE(rovikif_test::SetEnvironment("VEKO_TRACE_LOGGING", level));
        ASSERT_TRUE(rovikif_test::SetEnvironment("VEKO_TRACE_DEBUGCLIENT_PID", ""));
        ASSERT_TRUE(rovikif_test::SetEnvironment("ROVIKIF_TRACE_CALLS", callTrace ? "1" : ""));
    }

    // The log's records, their prefixes taken off.
    std::vector<std::string> Records() const {
        std::vector<std::string> records;
        for (const auto& file : std::filesystem::recursive_directory_iterator(profile_.Path())) {
            if (!file.is_regular_file() ||
                file.path().filename().string().rfind("veko_trace_log", 0) != 0)
                continue;
            std::string line;
            for (const char c : rovikif_test::ReadFile(file.path().string())) {
                if (c == '\r')
                    continue;
                if (c != '\n') {
                    line += c;
                    continue;
                }
                const std::size_t bar = line.find(" | ");
                records.push_back(bar == std::string::npos ? line : line.substr(bar + 3));
                line.clear();
            }
        }
        return records;
    }

    std::vector<std::string> CallRecords(const std::string& exportName) const {
        std::vector<std::string> found;
        for (const std::string& record : Records()) {
            if (record.rfind("RovikIF: call " + exportName + "(", 0) == 0)
                found.push_back(record);
        }
        return found;
    }

    rovikif_test::TempDirectory profile_;
};

// ---- every operation of the list, each way of being answered -----------------------------

struct Operation {
    const char* exportName;
    const char* entryPoint;
    void (*call)(int systemId);
};

#define TRACE_OPERATION(Export, EntryPoint, Parameters)                                            \
    {#Export, #EntryPoint, [](int systemId) {                                                      \
         char* text = nullptr;                                                                     \
         Export(ROVIKIF_PP_MAP(ROVIKIF_TEST_ARGUMENT, ROVIKIF_PP_UNPAREN Parameters), &text);      \
     }},
constexpr Operation kOperations[] = {
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    TRACE_OPERATION(Export, EntryPoint, Parameters)
#include "RovikOperations.def"
};
static_assert(rovikif::ListsForwardedOperations(kOperations, &Operation::exportName),
              "every forwarded operation of the list is traced");

TEST_F(Traced, EveryOperationIsOnRecordWithHowItWasAnswered) {
    SetUpTrace(true);
    EntityModule full("entity_full");
    EntityModule lifecycleOnly("entity_lifecycle_only");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(1, full.Path(), nullptr, nullptr, &text), 0);
    ASSERT_EQ(CreateSystem(2, lifecycleOnly.Path(), nullptr, nullptr, &text), 0);
    for (const Operation& operation : kOperations) {
        operation.call(1); // the module answers
        operation.call(2); // the module lacks the entry point
        operation.call(3); // no system
    }
    for (const Operation& operation : kOperations) {
        const auto records = CallRecords(operation.exportName);
        ASSERT_EQ(records.size(), 3u) << operation.exportName;
        // ReleaseRovik looks for two entry points and names the last it tried.
        const std::string missing = std::strcmp(operation.exportName, "ReleaseRovik") == 0
                                        ? "ReleaseRovik"
                                        : operation.entryPoint;
        EXPECT_NE(records[0].find("; module; "), std::string::npos) << records[0];
        EXPECT_NE(records[1].find("; missing " + missing + "; "), std::string::npos) << records[1];
        EXPECT_NE(records[2].find("; not loaded; "), std::string::npos) << records[2];
    }
    EXPECT_EQ(ReleaseSystem(1, &text), 1);
    EXPECT_EQ(ReleaseSystem(2, &text), 2);
    EXPECT_EQ(CallRecords("CreateSystem").size(), 2u);
    EXPECT_EQ(CallRecords("ReleaseSystem").size(), 2u);
}

// GetSystemModulePath is on record too, its buffer by its address (the host's bytes there are
// no text before the call), the chooser behind chosenBy, how it was answered.
TEST_F(Traced, ModulePathIsOnRecord) {
    SetUpTrace(true);
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(4, entity.Path(), nullptr, nullptr, &text), 0);
    char buffer[4096];
    int chosenBy = -100;
    const int length = GetSystemModulePath(4, buffer, sizeof buffer, &chosenBy, &text);
    ASSERT_GT(length, 0);
    GetSystemModulePath(5, nullptr, 0, nullptr, &text);
    const auto records = CallRecords("GetSystemModulePath");
    ASSERT_EQ(records.size(), 2u);
    const std::regex module("RovikIF: call GetSystemModulePath\\(systemId=4, buffer=0x[0-9a-f]+, "
                            "size=4096, chosenBy=0\\) = " +
                            std::to_string(length) + "; module; text null; .*");
    EXPECT_TRUE(std::regex_match(records[0], module)) << records[0];
    const std::regex none("RovikIF: call GetSystemModulePath\\(systemId=5, buffer=null, size=0, "
                          "chosenBy=null\\) = 0; not loaded; text RovikIF message; .*");
    EXPECT_TRUE(std::regex_match(records[1], none)) << records[1];
    EXPECT_EQ(ReleaseSystem(4, &text), 4);
}

// The records name the arguments as rovik's scripts do (one vocabulary for the log and the
// tool): the comparator, the data comparators, the job, the unit taken, the access matched.
TEST_F(Traced, ArgumentsAreNamedAsTheToolNamesThem) {
    SetUpTrace(true);
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(6, entity.Path(), nullptr, nullptr, &text), 0);
    int job = 0, unit = 0, mask = 0, address = 0, value = 0;
    IsPreciseBP(6, 2, &text);
    HasPreciseBP(6, true, &text);
    ProgramRovik(&job, 6, 3, &unit, &text);
    ProgramRovikInDetectMode(&job, 6, 1, &text);
    DisableRovik(6, &job, 1, true, &text);
    GetDPMask(6, &job, 2, &mask, &address, &text);
    CreateMacro(6, &job, 1, &value, &text);
    const std::pair<const char*, const char*> kNamed[] = {
        {"IsPreciseBP", R"(IsPreciseBP\(systemId=6, comparator=2\))"},
        {"HasPreciseBP", R"(HasPreciseBP\(systemId=6, data=true\))"},
        {"ProgramRovik",
         R"(ProgramRovik\(job=0x[0-9a-f]+, systemId=6, access=3, unit=0x[0-9a-f]+\))"},
        {"ProgramRovikInDetectMode",
         R"(ProgramRovikInDetectMode\(job=0x[0-9a-f]+, systemId=6, access=1\))"},
        {"DisableRovik", R"(DisableRovik\(systemId=6, job=0x[0-9a-f]+, unit=1, free=true\))"},
        {"GetDPMask",
         R"(GetDPMask\(systemId=6, job=0x[0-9a-f]+, comparator=2, mask=0x[0-9a-f]+, address=0x[0-9a-f]+\))"},
        {"CreateMacro",
         R"(CreateMacro\(systemId=6, macro=0x[0-9a-f]+, kind=1, value=0x[0-9a-f]+\))"},
    };
    for (const auto& [exportName, call] : kNamed) {
        const auto records = CallRecords(exportName);
        ASSERT_EQ(records.size(), 1u) << exportName;
        EXPECT_TRUE(std::regex_search(records[0], std::regex(std::string("RovikIF: call ") + call)))
            << records[0];
    }
    EXPECT_EQ(ReleaseSystem(6, &text), 6);
}

// ---- one record's fields -------------------------------------------------------------------

TEST_F(Traced, ARecordNamesItsArgumentsAnswerTextProcessThreadAndTimes) {
    SetUpTrace(true);
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystemFromPath(5, entity.Path().c_str(), nullptr, nullptr, &text), 0);
    entity.SetResult("ReadCounterValue", 7);
    entity.SetErrorText("ReadCounterValue", "first \"line\"\\\twith\x01 bytes\nsecond line");
    int value = 0;
    ReadCounterValue(5, 1, 2, &value, &text);
    entity.SetSizeRequired(16);
    BreakpointSizeIsRequired(5, &value, &text);
    ResetSystem(9, &text);
    entity.SetErrorText("ReleaseSystem", "gone");
    ReleaseSystem(5, &text);

    const auto read = CallRecords("ReadCounterValue");
    ASSERT_EQ(read.size(), 1u);
    const std::regex shape(
        R"(RovikIF: call ReadCounterValue\(systemId=5, counter=1, part=2, value=0x[0-9a-f]+\) = 7; module; )"
        R"(text "first \\"line\\"\\\\\\x09with\\x01 bytes"; process [0-9]+ thread [0-9]+; at [0-9]+ us; [0-9]+\.[0-9] us)");
    EXPECT_TRUE(std::regex_match(read[0], shape)) << read[0];

    const auto size = CallRecords("BreakpointSizeIsRequired");
    ASSERT_EQ(size.size(), 1u);
    EXPECT_NE(size[0].find("(systemId=5, sizeRequired=16) = 0; module; text null;"),
              std::string::npos)
        << size[0];
    const auto reset = CallRecords("ResetSystem");
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_NE(reset[0].find("(systemId=9) = 1; not loaded; text RovikIF message;"),
              std::string::npos)
        << reset[0];
    const auto release = CallRecords("ReleaseSystem");
    ASSERT_EQ(release.size(), 1u);
    EXPECT_NE(release[0].find("(systemId=5) = 5; module; text release text;"), std::string::npos)
        << release[0];
    const auto create = CallRecords("CreateSystemFromPath");
    ASSERT_EQ(create.size(), 1u);
    // Quoted as the record quotes a text: a backslash doubled.
    std::string quotedPath;
    for (const char c : entity.Path())
        quotedPath += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(create[0].find("(systemId=5, modulePath=\"" + quotedPath +
                             "\", hostData1=null, hostData2=null) = 0; module; text null;"),
              std::string::npos)
        << create[0];
}

TEST_F(Traced, AModuleTextIsCutTo200Characters) {
    SetUpTrace(true);
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(5, entity.Path(), nullptr, nullptr, &text), 0);
    entity.SetErrorText("ResetSystem", std::string(300, 'x').c_str());
    ResetSystem(5, &text);
    const auto records = CallRecords("ResetSystem");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("text \"" + std::string(200, 'x') + "\";"), std::string::npos);
    EXPECT_EQ(ReleaseSystem(5, &text), 5);
}

// ---- the summary -----------------------------------------------------------------------------

// A module whose ResetSystem takes at least 2 ms: the summary's figures are at least that
// (lower bounds only: the machine may be busy).
TEST_F(Traced, TheReleaseSummarisesTheSystemsCalls) {
    SetUpTrace(true);
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(5, entity.Path(), nullptr, nullptr, &text), 0);
    entity.SetCallback("ResetSystem", [](long long) -> long long {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    });
    for (int i = 0; i < 10; ++i)
        ResetSystem(5, &text);
    entity.SetErrorText("GetCurrentState", "busy");
    GetCurrentState(5, 0, &text);
    EXPECT_EQ(ReleaseSystem(5, &text), 5);

    std::vector<std::string> summaries;
    for (const std::string& record : Records()) {
        if (record.rfind("RovikIF: calls of system 5: ", 0) == 0)
            summaries.push_back(record);
    }
    const std::regex reset(
        R"(RovikIF: calls of system 5: ResetSystem 10 calls, 0 with an error text, median ([0-9]+) us, 99th percentile ([0-9]+) us, max ([0-9]+) us)");
    bool resetFound = false;
    for (const std::string& summary : summaries) {
        std::smatch figures;
        if (!std::regex_match(summary, figures, reset))
            continue;
        resetFound = true;
        // Within the histogram's 5 % of the 2 ms each call took at least.
        EXPECT_GE(std::stoll(figures[1]), 1900) << summary;
        EXPECT_GE(std::stoll(figures[2]), 1900) << summary;
        EXPECT_GE(std::stoll(figures[3]), 2000) << summary;
    }
    EXPECT_TRUE(resetFound) << testing::PrintToString(summaries);
    const std::regex state(
        R"(RovikIF: calls of system 5: GetCurrentState 1 call, 1 with an error )"
        R"(text, median [0-9.]+ us, 99th percentile [0-9.]+ us, max [0-9.]+ us)");
    EXPECT_EQ(
        std::count_if(summaries.begin(), summaries.end(),
                      [&](const std::string& summary) { return std::regex_match(summary, state); }),
        1)
        << testing::PrintToString(summaries);
}

TEST_F(Traced, UnsetWritesNoCallRecords) {
    SetUpTrace(false);
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(5, entity.Path(), nullptr, nullptr, &text), 0);
    ResetSystem(5, &text);
    EXPECT_EQ(ReleaseSystem(5, &text), 5);
    for (const std::string& record : Records())
        EXPECT_EQ(record.find("RovikIF: call"), std::string::npos) << record;
}

// A call record's export, whether it was answered with a text, and its duration.
struct RecordedCall {
    std::string exportName;
    bool withText = false;
    double microseconds = 0;
};

bool ReadCallRecord(const std::string& record, RecordedCall& call) {
    static const std::regex shape(
        R"(RovikIF: call ([A-Za-z]+)\(.*\) = -?[0-9]+; [^;]+; text (.*); process [0-9]+ thread )"
        R"([0-9]+; at [0-9]+ us; ([0-9]+\.[0-9]) us)");
    std::smatch fields;
    if (!std::regex_match(record, fields, shape))
        return false;
    call = {fields[1], fields[2] != "null", std::stod(fields[3])};
    return true;
}

// Whether the call record's arguments name the system.
bool IsCallOnSystem(const std::string& record, int systemId) {
    const std::regex onSystem(R"(RovikIF: call [A-Za-z]+\((.*, )?systemId=)" +
                              std::to_string(systemId) + "[,)].*");
    return std::regex_match(record, onSystem);
}

// The smallest duration of the calls that the fraction of them does not exceed.
double RecordedPercentile(std::vector<double> durations, double fraction) {
    std::sort(durations.begin(), durations.end());
    const auto wanted =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(durations.size())));
    return durations[std::max<std::size_t>(wanted, 1) - 1];
}

// A summary's figure (whole microseconds) stands for a duration of the records (tenths):
// within the histogram's 5 % of it, and the rounding of both records.
testing::AssertionResult StandsFor(double summarised, double recorded) {
    if (std::fabs(summarised - recorded) <= 0.05 * recorded + 0.6)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << summarised << " us does not stand for the recorded " << recorded << " us";
}

// A system released and created again: its summary at the second release counts the calls
// made from its second creation on, each figure from the very durations its call records
// show. Calls while the id had no system count nowhere, and a release of an id never
// created writes no summary.
TEST_F(Traced, ACreatedSystemsSummaryCountsTheCallsSinceItsCreation) {
    SetUpTrace(true);
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(5, entity.Path(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(ReleaseSystem(5, &text), 5);
    int value = 0;
    for (int i = 0; i < 3; ++i) {
        ReadCounterValue(5, 0, 0, &value, &text);
        ReadCounterValue(9, 0, 0, &value, &text);
    }
    EXPECT_EQ(ReleaseSystem(9, &text), 1);

    ASSERT_EQ(CreateSystem(5, entity.Path(), nullptr, nullptr, &text), 0);
    // Durations over many buckets of the histogram: the module sleeps 0 to 900 us.
    entity.SetCallback("ResetSystem", [](long long) -> long long {
        static int call = 0;
        std::this_thread::sleep_for(std::chrono::microseconds(150 * (call++ % 7)));
        return 0;
    });
    for (int i = 0; i < 40; ++i)
        ResetSystem(5, &text);
    entity.SetErrorText("GetCurrentState", "busy");
    for (const Operation& operation : kOperations)
        operation.call(5);
    EXPECT_EQ(ReleaseSystem(5, &text), 5);

    const std::vector<std::string> records = Records();
    std::size_t creation = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].rfind("RovikIF: call CreateSystem(systemId=5,", 0) == 0)
            creation = i;
        EXPECT_EQ(records[i].rfind("RovikIF: calls of system 9: ", 0), std::string::npos)
            << records[i];
    }
    ASSERT_LT(creation, records.size());
    std::map<std::string, std::vector<RecordedCall>> calls;
    std::map<std::string, std::string> summaries;
    for (std::size_t i = creation; i < records.size(); ++i) {
        const std::string& record = records[i];
        RecordedCall call;
        if (IsCallOnSystem(record, 5)) {
            ASSERT_TRUE(ReadCallRecord(record, call)) << record;
            calls[call.exportName].push_back(call);
        }
        const std::string summaryStart = "RovikIF: calls of system 5: ";
        if (record.rfind(summaryStart, 0) == 0) {
            const std::string name = record.substr(
                summaryStart.size(), record.find(' ', summaryStart.size()) - summaryStart.size());
            EXPECT_EQ(summaries.count(name), 0u) << record;
            summaries[name] = record;
        }
    }
    EXPECT_EQ(calls.count("ReadCounterValue"), 1u);
    EXPECT_EQ(calls["ReadCounterValue"].size(), 1u);
    ASSERT_EQ(summaries.size(), calls.size()) << testing::PrintToString(summaries);

    // One call, N calls; a duration below a microsecond with one decimal (never "0 us"), whole
    // microseconds above.
    const std::string duration = "(0\\.[0-9]|[1-9][0-9]*)";
    const std::regex shape("RovikIF: calls of system 5: ([A-Za-z]+) ([0-9]+) (call|calls), "
                           "([0-9]+) with an error text, median " +
                           duration + " us, 99th percentile " + duration + " us, max " + duration +
                           " us");
    for (const auto& [name, made] : calls) {
        const auto summary = summaries.find(name);
        ASSERT_NE(summary, summaries.end()) << name;
        std::smatch figures;
        ASSERT_TRUE(std::regex_match(summary->second, figures, shape)) << summary->second;
        std::vector<double> durations;
        std::size_t withText = 0;
        for (const RecordedCall& call : made) {
            durations.push_back(call.microseconds);
            withText += call.withText ? 1 : 0;
        }
        EXPECT_EQ(std::stoull(figures[2]), made.size()) << summary->second;
        EXPECT_EQ(figures[3], made.size() == 1 ? "call" : "calls") << summary->second;
        EXPECT_EQ(std::stoull(figures[4]), withText) << summary->second;
        EXPECT_TRUE(StandsFor(std::stod(figures[5]), RecordedPercentile(durations, 0.5)))
            << summary->second;
        EXPECT_TRUE(StandsFor(std::stod(figures[6]), RecordedPercentile(durations, 0.99)))
            << summary->second;
        EXPECT_LE(std::fabs(std::stod(figures[7]) -
                            *std::max_element(durations.begin(), durations.end())),
                  0.6)
            << summary->second;
    }
    EXPECT_EQ(calls["ResetSystem"].size(), 41u);
}

// ---- what the call trace keeps ---------------------------------------------------------------

// Calls made with the call trace on; run 1 and 2 use ids of their own, which no release
// follows.
void EveryExportOnIdsNeverCreated(int run) {
    for (int id = run * 1000; id < run * 1000 + 200; ++id) {
        for (const Operation& operation : kOperations)
            operation.call(id);
    }
}

void CreationsThatFail(int run) {
    char* text = nullptr;
    for (int id = run * 1000; id < run * 1000 + 20; ++id) {
        CreateSystem(id, rovikif_test::EntityPath("entity_that_does_not_exist"), nullptr, nullptr,
                     &text);
        CreateSystem(id, rovikif_test::EntityPath("entity_no_create"), nullptr, nullptr, &text);
    }
}

void EveryExportOnTheCreatedSystem(int) {
    for (int i = 0; i < 10; ++i) {
        for (const Operation& operation : kOperations)
            operation.call(1);
    }
}

struct KeptCase {
    const char* name;
    const char* level; // VEKO_TRACE_LOGGING; empty leaves it unset
    void (*calls)(int run);
    // Whether the calls allocate nothing at all; otherwise they hold nothing afterwards.
    bool allocateNothing;
};

std::ostream& operator<<(std::ostream& out, const KeptCase& c) {
    return out << c.name;
}

// Calls on ids never created leave nothing behind, with a log or without; without a log
// (level unset or 0) the call trace costs a created system's calls no allocation either.
const KeptCase kKeptCases[] = {
    {"IdsNeverCreated_LevelUnset", "", EveryExportOnIdsNeverCreated, true},
    {"IdsNeverCreated_LevelZero", "0", EveryExportOnIdsNeverCreated, true},
    {"IdsNeverCreated_LevelOne", "1", EveryExportOnIdsNeverCreated, false},
    {"FailedCreations_LevelUnset", "", CreationsThatFail, false},
    {"FailedCreations_LevelOne", "1", CreationsThatFail, false},
    {"CreatedSystem_LevelUnset", "", EveryExportOnTheCreatedSystem, true},
    {"CreatedSystem_LevelZero", "0", EveryExportOnTheCreatedSystem, true},
};

class CallTraceHeap : public rovikif_test::CountingAllocations<Traced>,
                      public testing::WithParamInterface<KeptCase> {};

TEST_P(CallTraceHeap, KeepsNothingForCallsItWritesNoSummaryOf) {
    SetUpTrace(true, GetParam().level);
    // The creation sets the trace up at the level.
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(1, entity.Path(), nullptr, nullptr, &text), 0);
    if (GetParam().allocateNothing)
        ExpectTheSecondAllocatesNothing(GetParam().calls);
    else
        ExpectTheSecondHoldsNothing(GetParam().calls);
    EXPECT_EQ(ReleaseSystem(1, &text), 1);
}

INSTANTIATE_TEST_SUITE_P(Calls, CallTraceHeap, testing::ValuesIn(kKeptCases),
                         [](const testing::TestParamInfo<KeptCase>& param) {
                             return std::string(param.param.name);
                         });

class SummaryHeap : public rovikif_test::CountingAllocations<Traced> {};

// A system's summary holds heap from its creation to its release, which returns all of it.
// Prints the heap bytes the summary holds for each operation used (docs/performance.md).
TEST_F(SummaryHeap, TheReleaseReturnsWhatTheSummaryHeld) {
    SetUpTrace(true);
    EntityModule entity("entity_full");
    ExpectTheSecondHoldsNothing([&](int run) {
        char* text = nullptr;
        const long long before = rovikif_test::LiveBytes();
        ASSERT_EQ(CreateSystem(5, entity.Path(), nullptr, nullptr, &text), 0);
        const long long created = rovikif_test::LiveBytes();
        for (int i = 0; i < 100; ++i) {
            for (const Operation& operation : kOperations)
                operation.call(5);
        }
        const long long used = rovikif_test::LiveBytes();
        EXPECT_EQ(ReleaseSystem(5, &text), 5);
        if (run == 2)
            std::printf("heap bytes of a created system (its entry, its summary of the creation): "
                        "%lld; of its summary per further operation used: %.1f\n",
                        created - before,
                        static_cast<double>(used - created) / std::size(kOperations));
    });
}

// ---- the module override ---------------------------------------------------------------------

struct OverrideCase {
    const char* name;
    const char* variable;      // set to the test entity's path
    const char* otherVariable; // set to a path that does not exist, or null
    int systemId;
    bool overridden;
};

std::ostream& operator<<(std::ostream& out, const OverrideCase& c) {
    return out << c.name;
}

class ModuleOverride : public Traced, public testing::WithParamInterface<OverrideCase> {};

// An unchanged host names a module that does not exist: the override loads the test entity in
// its place, with a W record saying so.
TEST_P(ModuleOverride, LoadsTheNamedModuleInsteadOfTheHosts) {
    SetUpTrace(false);
    EntityModule entity("entity_full");
    const std::string missing = profile_.Join("no_such_module.dll");
    ASSERT_TRUE(rovikif_test::SetEnvironment(GetParam().variable, entity.Path()));
    if (GetParam().otherVariable != nullptr) {
        ASSERT_TRUE(rovikif_test::SetEnvironment(GetParam().otherVariable, missing));
    }
    char* text = nullptr;
    const int id = GetParam().systemId;
    EXPECT_EQ(CreateSystem(id, missing, nullptr, nullptr, &text), GetParam().overridden ? 0 : 1);
    const std::string record = "RovikIF: module for system " + std::to_string(id) +
                               " overridden: " + entity.Path() + " (the host named " + missing +
                               ")";
    const auto records = Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), record), GetParam().overridden ? 1 : 0)
        << testing::PrintToString(records);
    if (GetParam().overridden) {
        EXPECT_EQ(entity.CallCount(), 1);
        EXPECT_EQ(ReleaseSystem(id, &text), id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Variables, ModuleOverride,
    testing::Values(OverrideCase{"EveryCreation", "ROVIKIF_MODULE_OVERRIDE", nullptr, 5, true},
                    OverrideCase{"OneSystem", "ROVIKIF_MODULE_OVERRIDE_5", nullptr, 5, true},
                    OverrideCase{"OneSystemWins", "ROVIKIF_MODULE_OVERRIDE_5",
                                 "ROVIKIF_MODULE_OVERRIDE", 5, true},
                    OverrideCase{"NegativeSystem", "ROVIKIF_MODULE_OVERRIDE_M5", nullptr, -5, true},
                    OverrideCase{"OtherSystemOnly", "ROVIKIF_MODULE_OVERRIDE_6", nullptr, 5,
                                 false}),
    [](const testing::TestParamInfo<OverrideCase>& param) {
        return std::string(param.param.name);
    });

} // namespace
