// The tracing set-up seen from outside: a host process creates a system with the
// environment each scenario gives it, and the test reads the log file, the standard output,
// the debugger output and the environment the host ended with.
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace platform = VEKO_KALM::platform;
using rovikif_test::TempDirectory;

namespace {

const char* const kTraceVariables[] = {"VEKO_TRACE_DEBUGCLIENT_PID", "VEKO_TRACE_LOGGING_DIR",
                                       "VEKO_TRACE_DATA_DIR", "VEKO_TRACE_SETTINGS_DIR"};

// A path as the library writes it: backslashes, no two in a row.
std::string WindowsNotation(std::string path) {
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    std::string collapsed;
    for (char c : path) {
        if (!(c == '\\' && !collapsed.empty() && collapsed.back() == '\\'))
            collapsed += c;
    }
    return collapsed;
}

struct Record {
    std::string categories; // five positions: M W F A E or blanks
    bool timed;             // "hh:mm:ss:mmm | " prefix
    std::string message;
};

struct HostRun {
    int status = -1;
    unsigned pid = 0;
    std::string standardOutput;
    std::string standardError;
    std::map<std::string, std::string> environment; // as the host saw it at the end
    std::vector<std::map<std::string, std::string>> environmentReports; // one per report
    std::vector<std::string> answers; // "create 0", "release 1", ...
};

// A file the host wrote through a text-mode stream, with its line ends as "\n".
std::string TextModeRead(const std::string& path) {
    std::string text = rovikif_test::ReadFile(path);
#ifdef _WIN32
    text = std::regex_replace(text, std::regex("\r\n"), "\n");
#endif
    return text;
}

std::string DateDigits() {
    const platform::LocalTime now = platform::GetLocalTime();
    return std::to_string(now.month) + std::to_string(now.day) + std::to_string(now.year);
}

// One run of the host. Every run starts from an environment without trace settings and
// with its own profile directory (set inside the host: Wine replaces an inherited one).
class Scenario {
  public:
    Scenario() : profile_(directory_.Join("profile")) {
        fs::create_directories(profile_);
        for (const char* variable : kTraceVariables)
            Add({"--unset", variable});
        Add({"--unset", "VEKO_TRACE_LOGGING", "--set", "USERPROFILE=" + profile_});
    }

    const TempDirectory& Directory() const { return directory_; }
    const std::string& Profile() const { return profile_; }
    std::string TraceRoot() const { return WindowsNotation(profile_) + "\\.VEKO-trace"; }

    Scenario& Add(const std::vector<std::string>& arguments) {
        arguments_.insert(arguments_.end(), arguments.begin(), arguments.end());
        return *this;
    }
    Scenario& Set(const std::string& name, const std::string& value) {
        return Add({"--set", name + "=" + value});
    }
    Scenario& Create(const std::string& path) { return Add({"--create", path}); }
    Scenario& ReportEnvironment() {
        for (const char* variable : kTraceVariables)
            Add({"--env", variable});
        return *this;
    }

    HostRun Run() {
        const std::string report = directory_.Join("report.txt");
        const std::string out = directory_.Join("stdout.txt");
        const std::string err = directory_.Join("stderr.txt");
        std::string command =
            "\"" + rovikif_test::ProgramPath("trace_host") + "\" --report \"" + report + "\" --pid";
        for (const std::string& argument : arguments_)
            command += " \"" + argument + "\"";
        command += " > \"" + out + "\" 2> \"" + err + "\"";

        dateBefore_ = DateDigits();
        HostRun run;
        run.status = rovikif_test::RunCommand(command);
        dateAfter_ = DateDigits();
        run.standardOutput = TextModeRead(out);
        run.standardError = TextModeRead(err);
        std::istringstream lines(rovikif_test::ReadFile(report));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("pid ", 0) == 0)
                run.pid = static_cast<unsigned>(std::stoul(line.substr(4)));
            else if (line.rfind("env ", 0) == 0) {
                const std::string name = line.substr(4, line.find('=') - 4);
                if (run.environmentReports.empty() || run.environmentReports.back().count(name))
                    run.environmentReports.emplace_back();
                run.environmentReports.back()[name] = line.substr(line.find('=') + 1);
                run.environment[name] = line.substr(line.find('=') + 1);
            } else
                run.answers.push_back(line);
        }
        fs::remove(report);
        return run;
    }

    // The log file's expected name for a debug client.
    bool IsLogFileName(const std::string& name, const std::string& debugClient) const {
        return name == "veko_trace_log_" + dateBefore_ + "_" + debugClient + ".txt" ||
               name == "veko_trace_log_" + dateAfter_ + "_" + debugClient + ".txt";
    }

    // The log files in the trace root.
    std::vector<fs::path> LogFiles() const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry :
             fs::directory_iterator(fs::path(profile_) / ".VEKO-trace", error)) {
            if (entry.path().filename().string().rfind("veko_trace_log_", 0) == 0)
                files.push_back(entry.path());
        }
        return files;
    }

  private:
    TempDirectory directory_;
    std::string profile_;
    std::vector<std::string> arguments_;
    std::string dateBefore_;
    std::string dateAfter_;
};

// Splits a log file into records; on Windows each line must end in CR LF.
std::vector<Record> ReadRecords(const fs::path& file) {
    std::string text = rovikif_test::ReadFile(file.string());
#ifdef _WIN32
    for (std::string::size_type lf = text.find('\n'); lf != std::string::npos;
         lf = text.find('\n', lf + 1))
        EXPECT_TRUE(lf > 0 && text[lf - 1] == '\r') << "line without CR LF at " << lf;
    text = std::regex_replace(text, std::regex("\r\n"), "\n");
#endif
    static const std::regex shape("([MWFAE ]{5}) (\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d \\| | )(.*)");
    std::vector<Record> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, shape))
            records.push_back({match[1], match[2].length() > 1, match[3]});
        else if (!records.empty()) // a message holding line feeds continues here
            records.back().message += "\n" + line;
        else
            ADD_FAILURE() << "not a record: " << line;
    }
    return records;
}

std::vector<std::string> Messages(const std::vector<Record>& records) {
    std::vector<std::string> messages;
    for (const Record& record : records)
        messages.push_back(record.message);
    return messages;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

const std::string kEntryLine = "..\\..\\..\\..\\common\\source\\source_utilities\\uDll #191  "
                               "VEKO_KALM::uDll::FindAndLoad(...)";

// What the debugger saw: on POSIX the host's standard error. Wine writes its debugstr
// channel to the standard error of the first Wine process, not of the host, so under Wine
// the debugger echo is checked by the trace.debugger_echo tests instead.
bool DebuggerSaw(const HostRun& run, const std::string& text) {
    return run.standardError.find(text) != std::string::npos;
}

constexpr bool kDebuggerOutputVisible =
#ifdef _WIN32
    false;
#else
    true;
#endif

class TraceEndToEnd : public testing::Test {};

// ---- the levels -------------------------------------------------------------------------

struct LevelCase {
    const char* name;
    const char* level; // null: unset
    bool fileWritten;
    bool standardOutputEcho;
    bool debuggerEcho;
    bool functionEntryLine;
};

void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << c.name << ": " << testing::PrintToString(c.level) << " file " << c.fileWritten
         << " output " << c.standardOutputEcho << " debugger " << c.debuggerEcho << " entry line "
         << c.functionEntryLine;
}

class TraceLevel : public TraceEndToEnd, public testing::WithParamInterface<LevelCase> {};

TEST_P(TraceLevel, RecordsReachTheOutputsOfTheLevel) {
    const LevelCase& level = GetParam();
    const std::string entity = rovikif_test::EntityPath("entity_full");
    Scenario scenario;
    if (level.level != nullptr)
        scenario.Set("VEKO_TRACE_LOGGING", level.level);
    const HostRun run = scenario.Create(entity).ReportEnvironment().Run();
    ASSERT_EQ(run.status, 0) << run.standardError;
    ASSERT_EQ(run.answers, std::vector<std::string>{"create 0"});

    // The environment afterwards, whatever the level.
    const std::string root = scenario.TraceRoot();
    EXPECT_EQ(run.environment.at("VEKO_TRACE_DEBUGCLIENT_PID"), std::to_string(run.pid));
    EXPECT_EQ(run.environment.at("VEKO_TRACE_LOGGING_DIR"), root);
    EXPECT_EQ(run.environment.at("VEKO_TRACE_DATA_DIR"), root + "\\data");
    EXPECT_EQ(run.environment.at("VEKO_TRACE_SETTINGS_DIR"), root + "\\settings");
    EXPECT_TRUE(fs::is_directory(fs::path(scenario.Profile()) / ".VEKO-trace" / "data"));
    EXPECT_TRUE(fs::is_directory(fs::path(scenario.Profile()) / ".VEKO-trace" / "settings"));

    const auto files = scenario.LogFiles();
    if (!level.fileWritten) {
        EXPECT_TRUE(files.empty());
        EXPECT_EQ(run.standardOutput, "");
        return;
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(scenario.IsLogFileName(files[0].filename().string(), std::to_string(run.pid)))
        << files[0].filename();

    const std::vector<Record> records = ReadRecords(files[0]);
    std::vector<std::string> expected = {
        "Logger : trace user settings directory is " + root + "\\settings",
        "Logger : trace temporary data directory is " + root + "\\data"};
    if (level.functionEntryLine)
        expected.push_back(kEntryLine);
    expected.push_back("uDll:  request to load \"" + entity + "\" in mode -1");
    expected.push_back("uDll:  GetPlatformName returned \"" + entity + "\"");
    ASSERT_EQ(records.size(), expected.size() + 3) << testing::PrintToString(Messages(records));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(records[i].message, expected[i]);
    EXPECT_TRUE(StartsWith(records[expected.size()].message, "uDll:  Working Directory is: \""));
    EXPECT_TRUE(StartsWith(records[expected.size() + 1].message, "uDll:  PATH="));
    EXPECT_EQ(records.back().message, "RovikIF: CreateSystem() is passed");
    for (const Record& record : records) {
        const bool entryLine = record.message == kEntryLine;
        EXPECT_EQ(record.categories, entryLine ? "  F  " : "M    ");
        EXPECT_EQ(record.timed, !entryLine);
    }

    const std::string lastLine = "RovikIF: CreateSystem() is passed\n";
    EXPECT_EQ(run.standardOutput.find(lastLine) != std::string::npos, level.standardOutputEcho)
        << run.standardOutput;
    if (level.standardOutputEcho) { // the same records, one per line
        EXPECT_EQ(std::count(run.standardOutput.begin(), run.standardOutput.end(), '\n'),
                  static_cast<long>(records.size()));
    }
    if (kDebuggerOutputVisible) {
        EXPECT_EQ(DebuggerSaw(run, "RovikIF: CreateSystem() is passed"), level.debuggerEcho)
            << run.standardError;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TraceLevel,
    testing::Values(LevelCase{"Unset", nullptr, false, false, false, false},
                    LevelCase{"Level1", "1", true, false, false, false},
                    LevelCase{"Level2", "2", true, true, false, false},
                    LevelCase{"Level3", "3", true, false, false, false},
                    LevelCase{"Level4", "4", true, true, false, false},
                    LevelCase{"Level5", "5", true, true, true, false},
                    LevelCase{"Level6", "6", true, true, true, true},
                    LevelCase{"Level7", "7", false, false, false, false},
                    LevelCase{"LeadingBlankAndLetters", " 2abc", true, true, false, false},
                    LevelCase{"NotANumber", "abc", false, false, false, false}),
    [](const testing::TestParamInfo<LevelCase>& param) { return std::string(param.param.name); });

// ---- the debug client -----------------------------------------------------------------

TEST_F(TraceEndToEnd, RunningDebugClientKeepsItsNotation) {
    // This test process runs while the host does; name it in hexadecimal.
    std::ostringstream hex;
    hex << "0x" << std::hex << platform::CurrentProcessId();
    Scenario scenario;
    scenario.Set("VEKO_TRACE_DEBUGCLIENT_PID", hex.str()).Set("VEKO_TRACE_LOGGING", "1");
    const HostRun run =
        scenario.Create(rovikif_test::EntityPath("entity_full")).ReportEnvironment().Run();
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.environment.at("VEKO_TRACE_DEBUGCLIENT_PID"), hex.str());
    const auto files = scenario.LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(scenario.IsLogFileName(files[0].filename().string(), hex.str()))
        << files[0].filename();
}

TEST_F(TraceEndToEnd, DebugClientThatIsGoneIsReplaced) {
    Scenario first;
    const HostRun ended = first.Run();
    ASSERT_NE(ended.pid, 0u);

    for (const std::string& gone : {std::to_string(ended.pid), std::string("abc")}) {
        Scenario scenario;
        scenario.Set("VEKO_TRACE_DEBUGCLIENT_PID", gone).Set("VEKO_TRACE_LOGGING", "1");
        const HostRun run =
            scenario.Create(rovikif_test::EntityPath("entity_full")).ReportEnvironment().Run();
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.environment.at("VEKO_TRACE_DEBUGCLIENT_PID"), std::to_string(run.pid));
        const auto files = scenario.LogFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(scenario.IsLogFileName(files[0].filename().string(), std::to_string(run.pid)));
    }
}

// ---- the profile and the log directory --------------------------------------------------

TEST_F(TraceEndToEnd, ProfileSetOnlyBeforeTheSecondCreation) {
    const std::string entity = rovikif_test::EntityPath("entity_full");
    Scenario scenario;
    const HostRun run = scenario.Set("VEKO_TRACE_LOGGING", "1")
                            .Add({"--unset", "USERPROFILE", "--unset", "HOME"})
                            .Create(entity)
                            .ReportEnvironment()
                            .Set("USERPROFILE", scenario.Profile())
                            .Create(entity)
                            .ReportEnvironment()
                            .Run();
    ASSERT_EQ(run.answers, (std::vector<std::string>{"create 0", "create 0"}));
    ASSERT_EQ(run.environmentReports.size(), 2u);

    // Without a profile: the system is created untraced, only the debug client is settled.
    const auto& first = run.environmentReports[0];
    EXPECT_EQ(first.at("VEKO_TRACE_DEBUGCLIENT_PID"), std::to_string(run.pid));
    EXPECT_EQ(first.at("VEKO_TRACE_LOGGING_DIR"), "");
    EXPECT_EQ(first.at("VEKO_TRACE_DATA_DIR"), "");
    EXPECT_EQ(first.at("VEKO_TRACE_SETTINGS_DIR"), "");

    // The second creation runs the whole set-up, on the module already loaded.
    const auto& second = run.environmentReports[1];
    EXPECT_EQ(second.at("VEKO_TRACE_DEBUGCLIENT_PID"), std::to_string(run.pid));
    EXPECT_EQ(second.at("VEKO_TRACE_LOGGING_DIR"), scenario.TraceRoot());
    const auto files = scenario.LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(scenario.IsLogFileName(files[0].filename().string(), std::to_string(run.pid)));
    const auto messages = Messages(ReadRecords(files[0]));
    ASSERT_EQ(messages.size(), 3u) << testing::PrintToString(messages);
    EXPECT_TRUE(StartsWith(messages[0], "Logger : trace user settings directory is "));
    EXPECT_TRUE(StartsWith(messages[1], "Logger : trace temporary data directory is "));
    EXPECT_EQ(messages[2], "RovikIF: CreateSystem() is passed");
}

TEST_F(TraceEndToEnd, LogDirectoryThatCannotBeCreatedLeavesTracingOff) {
    Scenario scenario;
    // A file where the profile's parent should be: nothing below it can be created, and the
    // free space of a directory that does not exist cannot be asked for.
    const std::string blocker = scenario.Directory().Join("blocker");
    rovikif_test::WriteFile(blocker, "not a directory");
    const HostRun run = scenario.Set("USERPROFILE", blocker + rovikif_test::Separator() + "profile")
                            .Set("VEKO_TRACE_LOGGING", "2")
                            .Create(rovikif_test::EntityPath("entity_full"))
                            .ReportEnvironment()
                            .Run();
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.answers, std::vector<std::string>{"create 0"});
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.environment.at("VEKO_TRACE_LOGGING_DIR"),
              WindowsNotation(blocker) + "\\profile\\.VEKO-trace");
}

TEST_F(TraceEndToEnd, LogFileThatCannotBeOpenedIsTriedAgainForEachRecord) {
    // Naming this test process as the debug client makes the file name known beforehand.
    const std::string client = std::to_string(platform::CurrentProcessId());
    Scenario scenario;
    const fs::path root = fs::path(scenario.Profile()) / ".VEKO-trace";
    const fs::path logFile = root / ("veko_trace_log_" + DateDigits() + "_" + client + ".txt");
    // A directory in the log file's place: the file cannot be opened until it is gone.
    fs::create_directories(logFile);
    const HostRun run = scenario.Set("VEKO_TRACE_DEBUGCLIENT_PID", client)
                            .Set("VEKO_TRACE_LOGGING", "2")
                            .Create(rovikif_test::EntityPath("entity_full"))
                            .Add({"--remove", logFile.string(), "--update-map", "5"})
                            .Run();
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.answers, (std::vector<std::string>{"create 0", "update-map 0"}));
    // The standard output had every record all along.
    EXPECT_NE(run.standardOutput.find("RovikIF: CreateSystem() is passed\n"), std::string::npos);
    EXPECT_NE(run.standardOutput.find("RovikIF: Update Memory Map\n"), std::string::npos);

    // Once the way is free, the next record lands in the file.
    ASSERT_TRUE(fs::is_regular_file(logFile));
    const auto records = ReadRecords(logFile);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].categories, " W   ");
    EXPECT_EQ(records[0].message, "RovikIF: Update Memory Map");
}

// ---- later creations and the other lines ---------------------------------------------

TEST_F(TraceEndToEnd, SecondCreationChangesNothing) {
    const std::string entity = rovikif_test::EntityPath("entity_full");
    Scenario scenario;
    const HostRun run = scenario.Set("VEKO_TRACE_LOGGING", "1")
                            .Create(entity)
                            .ReportEnvironment()
                            .Add({"--update-map", "99"})
                            .Create(entity)
                            .Add({"--release"})
                            .ReportEnvironment()
                            .Run();
    ASSERT_EQ(run.answers,
              (std::vector<std::string>{"create 0", "update-map 0", "create 0", "release 1"}));
    ASSERT_EQ(run.environmentReports.size(), 2u);
    EXPECT_EQ(run.environmentReports[0], run.environmentReports[1]);

    const auto files = scenario.LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto records = ReadRecords(files[0]);
    ASSERT_GE(records.size(), 4u);
    const std::vector<Record> tail(records.end() - 4, records.end());
    EXPECT_EQ(tail[0].message, "RovikIF: CreateSystem() is passed");
    // Written for a system that has no module.
    EXPECT_EQ(tail[1].categories, " W   ");
    EXPECT_EQ(tail[1].message, "RovikIF: Update Memory Map");
    // The module is loaded already: no loader lines this time.
    EXPECT_EQ(tail[2].message, "RovikIF: CreateSystem() is passed");
    EXPECT_EQ(tail[3].categories, "    E");
    EXPECT_EQ(tail[3].message, "RovikIF: ReleaseSystem()");
    // One logger: its two directory lines appear once.
    int loggerLines = 0;
    for (const Record& record : records)
        loggerLines += StartsWith(record.message, "Logger : ") ? 1 : 0;
    EXPECT_EQ(loggerLines, 2);
}

TEST_F(TraceEndToEnd, FailedCreationsAreTraced) {
    Scenario scenario;
    const std::string missing = scenario.Directory().Join("missing.dll");
    const std::string noCreate = rovikif_test::EntityPath("entity_no_create");
    const HostRun run =
        scenario.Set("VEKO_TRACE_LOGGING", "1").Create(missing).Create(noCreate).Run();
    ASSERT_EQ(run.answers, (std::vector<std::string>{"create 1", "create 1"}));
    const auto files = scenario.LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const auto records = ReadRecords(files[0]);
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    std::vector<std::string> loadFailures;
    for (const Record& record : records) {
        if (record.categories == " W   ")
            warnings.push_back(record.message);
        if (record.categories == "    E")
            errors.push_back(record.message);
        if (StartsWith(record.message, "uDll: failed to load "))
            loadFailures.push_back(record.message);
    }
    const std::string missingName = missing.substr(0, missing.size() - 4);
    EXPECT_EQ(loadFailures, std::vector<std::string>{"uDll: failed to load " + missingName +
                                                     " with error code 126"});
    EXPECT_EQ(warnings, std::vector<std::string>{"RovikIF: Loading Rovik entity code " + missing +
                                                 " failed"});
    EXPECT_EQ(errors, std::vector<std::string>{
                          "RovikIF: QOV could not be properly initialized.\nQOV functionality "
                          "will not be available.\nGetProcAddress() failed for CreateSystem."});
}

} // namespace
