// The tracing set-up seen from outside: a host process creates a system with the
// environment each scenario gives it, and the test reads the log file, the standard output,
// the debugger output and the environment the host ended with.
#include "expectations.h"
#include "platform/local_time.h"
#include "platform/processes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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
std::string WindowsNotation(const std::string& path) {
    std::string collapsed;
    for (char c : rovikif_test::Backslashed(path)) {
        if (!(c == '\\' && !collapsed.empty() && collapsed.back() == '\\'))
            collapsed += c;
    }
    return collapsed;
}

// A path as users of this system read it from the library (the published variables, the
// trace lines): the library's own notation on Windows, slashes on POSIX.
std::string UserNotation(const std::string& path) {
    return rovikif_test::InNativeNotation(WindowsNotation(path));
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
        // Written through text-mode streams.
        run.standardOutput = rovikif_test::ReadTextFile(out);
        run.standardError = rovikif_test::ReadTextFile(err);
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

    // Whether the trace root holds exactly one log file, named for the debug client; the file
    // is handed out through `file` when given.
    testing::AssertionResult OneLogFileFor(const std::string& debugClient,
                                           fs::path* file = nullptr) const {
        const std::vector<fs::path> files = LogFiles();
        if (files.size() != 1)
            return testing::AssertionFailure() << files.size() << " log files in the trace root";
        if (!IsLogFileName(files[0].filename().string(), debugClient))
            return testing::AssertionFailure()
                   << "the log file " << files[0].filename() << " is not named for the client";
        if (file != nullptr)
            *file = files[0];
        return testing::AssertionSuccess();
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
    const std::string contents = rovikif_test::ReadFile(file.string());
    EXPECT_TRUE(rovikif_test::HasTextModeLineEnds(contents)) << file;
    const std::string text = rovikif_test::FromTextMode(contents);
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

// The longest value the platform keeps in a variable: Windows keeps at most 32766
// characters, POSIX any length, of which the library reads 32767.
constexpr std::size_t kLongestVariable =
#ifdef _WIN32
    32766;
#else
    32767;
#endif

// What a record may hold besides its line end: the 4096-byte buffer less LF and terminator.
constexpr std::size_t kLongestLine = 4094;

// The lines of a log file as written, without their line ends.
std::vector<std::string> RawLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream text(rovikif_test::ReadTextFile(file.string()));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// Sets a variable in the host from a file, so that no command line has to carry the value.
void SetFromFile(Scenario& scenario, const std::string& name, const std::string& value) {
    const std::string file = scenario.Directory().Join(name + "-value.txt");
    rovikif_test::WriteFile(file, value);
    scenario.Add({"--set-from-file", name + "=" + file});
}

// Every file under the directory whose name is that of a log file.
std::vector<fs::path> LogFilesUnder(const std::string& directory) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(directory, error)) {
        if (entry.path().filename().string().rfind("veko_trace_log_", 0) == 0)
            files.push_back(entry.path());
    }
    return files;
}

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
    const std::string root = UserNotation(scenario.TraceRoot());
    const char separator = rovikif_test::Separator();
    EXPECT_EQ(run.environment.at("VEKO_TRACE_DEBUGCLIENT_PID"), std::to_string(run.pid));
    EXPECT_EQ(run.environment.at("VEKO_TRACE_LOGGING_DIR"), root);
    EXPECT_EQ(run.environment.at("VEKO_TRACE_DATA_DIR"), root + separator + "data");
    EXPECT_EQ(run.environment.at("VEKO_TRACE_SETTINGS_DIR"), root + separator + "settings");
    EXPECT_TRUE(fs::is_directory(fs::path(scenario.Profile()) / ".VEKO-trace" / "data"));
    EXPECT_TRUE(fs::is_directory(fs::path(scenario.Profile()) / ".VEKO-trace" / "settings"));

    const auto files = scenario.LogFiles();
    if (!level.fileWritten) {
        EXPECT_TRUE(files.empty());
        EXPECT_EQ(run.standardOutput, "");
        return;
    }
    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));

    const std::vector<Record> records = ReadRecords(file);
    std::vector<std::string> expected = {
        "Logger : trace user settings directory is " + root + separator + "settings",
        "Logger : trace temporary data directory is " + root + separator + "data"};
    if (level.functionEntryLine)
        expected.push_back(kEntryLine);
    expected.push_back("uDll:  request to load \"" + entity + "\" in mode -1");
    expected.push_back("uDll:  GetPlatformName returned \"" + entity + "\"");
    ASSERT_EQ(records.size(), expected.size() + 3) << testing::PrintToString(Messages(records));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(records[i].message, expected[i]);
    // The host runs in this test's working directory.
    EXPECT_EQ(records[expected.size()].message,
              "uDll:  Working Directory is: \"" + fs::current_path().string() + "\"");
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

INSTANTIATE_TEST_SUITE_P(Levels, TraceLevel,
                         testing::Values(LevelCase{"Unset", nullptr, false, false, false, false},
                                         LevelCase{"Level1", "1", true, false, false, false},
                                         LevelCase{"Level2", "2", true, true, false, false},
                                         LevelCase{"Level3", "3", true, false, false, false},
                                         LevelCase{"Level4", "4", true, true, false, false},
                                         LevelCase{"Level5", "5", true, true, true, false},
                                         LevelCase{"Level6", "6", true, true, true, true}),
                         [](const testing::TestParamInfo<LevelCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- the debug client -----------------------------------------------------------------

// The debug-client variable as the host finds it: kept as written when its number part
// names a running process and the log file's name can hold it, replaced by the host's own id
// otherwise. Either way the log file is named for the client and lies in the trace root.
class DebugClient;

struct DebugClientCase {
    const char* name;
    std::function<std::string(DebugClient&)> value;
    bool kept; // false: replaced by the host's own id
};

std::ostream& operator<<(std::ostream& out, const DebugClientCase& c) {
    return out << c.name;
}

class DebugClient : public TraceEndToEnd, public testing::WithParamInterface<DebugClientCase> {
  public:
    // This test process, which runs while the host does.
    static std::string Running() { return std::to_string(platform::CurrentProcessId()); }

    // A host that has ended, its id kept from other processes while the test runs.
    std::string Ended() {
        ended_ = std::make_unique<rovikif_test::ChildProcess>(
            rovikif_test::ProgramPath("trace_host"), std::vector<std::string>{});
        EXPECT_EQ(ended_->Wait(), 0);
        EXPECT_NE(ended_->Id(), 0u);
        return std::to_string(ended_->Id());
    }

  private:
    std::unique_ptr<rovikif_test::ChildProcess> ended_;
};

// The running process's id with the text after it.
std::function<std::string(DebugClient&)> RunningAnd(const std::string& tail) {
    return [tail](DebugClient&) { return DebugClient::Running() + tail; };
}

// The text, or the running process's id, filled up to the length with the character.
std::function<std::string(DebugClient&)> Filled(bool running, std::size_t length, char filler) {
    return [=](DebugClient&) {
        std::string id = running ? DebugClient::Running() : std::string();
        id.resize(length, filler);
        return id;
    };
}

const DebugClientCase kDebugClientCases[] = {
    {"HexadecimalRunningProcess",
     [](DebugClient&) {
         std::ostringstream hex;
         hex << "0x" << std::hex << platform::CurrentProcessId();
         return hex.str();
     },
     true},
    {"EndedProcess", [](DebugClient& test) { return test.Ended(); }, false},
    {"NotANumber", [](DebugClient&) { return std::string("abc"); }, false},
    // Characters a file name cannot hold, or that would lead out of the trace root.
    {"Backslashes", RunningAnd("\\..\\..\\..\\escaped"), false},
    {"Slashes", RunningAnd("/../../../escaped"), false},
    {"Colon", RunningAnd(":escaped"), false},
    {"Asterisk", RunningAnd("*"), false},
    {"QuestionMark", RunningAnd("?"), false},
    {"DoubleQuote", RunningAnd("\""), false},
    {"LessThan", RunningAnd("<"), false},
    {"GreaterThan", RunningAnd(">"), false},
    {"Bar", RunningAnd("|"), false},
    {"Tab", RunningAnd("\t"), false},
    {"Control01", RunningAnd("\x01"), false},
    {"Control1F", RunningAnd("\x1f"), false},
    {"OtherCharacters", RunningAnd(" a.b-c~"), true},
    // As long as a variable can be: no process is named by it, or the log file's name could
    // not hold it.
    {"LongDigits", Filled(false, kLongestVariable, '9'), false},
    {"LongRunningProcessAndBlanks", Filled(true, kLongestVariable, ' '), false},
    {"LongRunningProcessAndLetters", Filled(true, kLongestVariable, 'a'), false},
    // The longest id that a log file's name of 255 characters holds, the date taking its
    // most digits.
    {"LongestThatFitsAFileName",
     Filled(true, 255 - std::string("veko_trace_log_12312020_.txt").size(), 'a'), true},
};

TEST_P(DebugClient, IsKeptOrReplacedByTheHostsId) {
    const std::string id = GetParam().value(*this);
    ASSERT_FALSE(HasFailure());
    Scenario scenario;
    // Set from a file: no command interpreter sees the characters.
    SetFromFile(scenario, "VEKO_TRACE_DEBUGCLIENT_PID", id);
    const HostRun run = scenario.Set("VEKO_TRACE_LOGGING", "1")
                            .Create(rovikif_test::EntityPath("entity_full"))
                            .ReportEnvironment()
                            .Run();
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.answers, std::vector<std::string>{"create 0"});
    const std::string client = GetParam().kept ? id : std::to_string(run.pid);
    EXPECT_EQ(run.environment.at("VEKO_TRACE_DEBUGCLIENT_PID"), client);
    EXPECT_TRUE(scenario.OneLogFileFor(client));
    // Nothing was written outside the trace root.
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(scenario.Directory().Path(), error))
        EXPECT_EQ(entry.path().filename().string().find("escaped"), std::string::npos)
            << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Ids, DebugClient, testing::ValuesIn(kDebugClientCases),
                         [](const testing::TestParamInfo<DebugClientCase>& param) {
                             return std::string(param.param.name);
                         });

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
    EXPECT_EQ(second.at("VEKO_TRACE_LOGGING_DIR"), UserNotation(scenario.TraceRoot()));
    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));
    const auto messages = Messages(ReadRecords(file));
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
              UserNotation(blocker + "\\profile\\.VEKO-trace"));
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

    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));
    const auto records = ReadRecords(file);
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

// A host that knows nothing of the override names a module that does not exist; the
// override makes it the simulator's session.
TEST_F(TraceEndToEnd, ModuleOverridePointsAnUnchangedHostAtTheSimulator) {
    Scenario scenario;
    const std::string missing = scenario.Directory().Join("no_such_module.dll");
    const std::string simulator = rovikif_test::ProgramPath("rovik_sim") + ".dll";
    const HostRun run = scenario.Set("VEKO_TRACE_LOGGING", "1")
                            .Set("ROVIKIF_MODULE_OVERRIDE", simulator)
                            .Create(missing)
                            .Add({"--reset"})
                            .Add({"--release"})
                            .Run();
    EXPECT_EQ(run.answers, (std::vector<std::string>{"create 0", "reset 0", "release 1"}));
    const auto files = scenario.LogFiles();
    ASSERT_EQ(files.size(), 1u);
    std::vector<std::string> warnings;
    for (const Record& record : ReadRecords(files[0])) {
        if (record.categories == " W   ")
            warnings.push_back(record.message);
    }
    EXPECT_EQ(warnings, std::vector<std::string>{"RovikIF: module for system 1 overridden: " +
                                                 simulator + " (the host named " + missing + ")"});
}

TEST_F(TraceEndToEnd, FailedCreationsAreTraced) {
    Scenario scenario;
    const std::string missing = scenario.Directory().Join("missing.dll");
    const std::string noCreate = rovikif_test::EntityPath("entity_no_create");
    const HostRun run =
        scenario.Set("VEKO_TRACE_LOGGING", "1").Create(missing).Create(noCreate).Run();
    ASSERT_EQ(run.answers, (std::vector<std::string>{"create 1", "create 1"}));
    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));
    const auto records = ReadRecords(file);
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
    EXPECT_EQ(loadFailures,
              std::vector<std::string>{"uDll: failed to load " + rovikif_test::LoaderName(missing) +
                                       " with error code 126"});
    EXPECT_EQ(warnings, std::vector<std::string>{"RovikIF: Loading Rovik entity code " + missing +
                                                 " failed"});
    EXPECT_EQ(errors, std::vector<std::string>{
                          "RovikIF: QOV could not be properly initialized.\nQOV functionality "
                          "will not be available.\nGetProcAddress() failed for CreateSystem."});
}

// A null path is loaded as an empty one would be: the loader is asked for "".
TEST_F(TraceEndToEnd, NullPathIsLoadedAsAnEmptyOne) {
    Scenario scenario;
    const HostRun run = scenario.Set("VEKO_TRACE_LOGGING", "1").Add({"--create-from-null"}).Run();
    ASSERT_EQ(run.answers, std::vector<std::string>{"create 1"});
    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));
    std::vector<std::string> requests;
    std::vector<std::string> warnings;
    for (const Record& record : ReadRecords(file)) {
        if (StartsWith(record.message, "uDll:  request to load "))
            requests.push_back(record.message);
        if (record.categories == " W   ")
            warnings.push_back(record.message);
    }
    EXPECT_EQ(requests, std::vector<std::string>{"uDll:  request to load \"\" in mode -1"});
    EXPECT_EQ(warnings, std::vector<std::string>{"RovikIF: Loading Rovik entity code  failed"});
}

// ---- errors caught at an export's boundary ----------------------------------------------

struct BoundaryCase {
    const char* name;
    // Host actions; "ENTITY" stands for the test entity module's path, "BASE" for a
    // directory of the scenario.
    std::vector<std::string> actions;
    std::vector<std::string> answers;
    std::vector<std::string> errorRecords; // every E record, in order
};

std::ostream& operator<<(std::ostream& out, const BoundaryCase& c) {
    return out << c.name;
}

const BoundaryCase kBoundaryCases[] = {
    {"ModuleErrorText",
     {"--hold", "entity_full", "--store-text", "CreateSystem", "--create", "ENTITY"},
     {"create 0"},
     {"RovikIF: CreateSystem() function call failed"}},
    {"CreateSystemThrows",
     {"--hold", "entity_full", "--throw", "CreateSystem", "--create", "ENTITY"},
     {"create 1"},
     {"RovikIF: CreateSystem() failed: entity broke in CreateSystem"}},
    {"CreateSystemFromPathThrows",
     {"--hold", "entity_full", "--throw", "CreateSystem", "--create-from-path", "ENTITY"},
     {"create 1"},
     {"RovikIF: CreateSystemFromPath() failed: entity broke in CreateSystem"}},
    {"CreateSystemThrowsNoStandardError",
     {"--hold", "entity_full", "--throw-other", "CreateSystem", "--create", "ENTITY"},
     {"create 1"},
     {"RovikIF: CreateSystem() failed: unknown error"}},
    {"ReleaseSystemThrows",
     {"--hold", "entity_full", "--throw", "ReleaseSystem", "--create", "ENTITY", "--release"},
     {"create 0", "release -1"},
     {"RovikIF: ReleaseSystem()",
      "RovikIF: ReleaseSystem() failed: entity broke in ReleaseSystem"}},
    {"ForwardersThrow",
     {"--hold", "entity_full", "--throw", "ResetSystem", "--throw", "UpdateMemoryMap", "--create",
      "ENTITY", "--reset", "--update-map", "1"},
     {"create 0", "reset 1", "update-map 0"},
     {"RovikIF: ResetSystem() failed: entity broke in ResetSystem",
      "RovikIF: UpdateOnMemoryMapChange() failed: entity broke in UpdateMemoryMap"}},
    // The first creation sets the logger up; the second cannot read the working directory.
    {"LibraryError",
     {"--create", "ENTITY", "--release", "--enter-long-directory", "BASE", "--create", "ENTITY"},
     {"create 0", "release 1", "long-directory entered", "create 1"},
     {"RovikIF: ReleaseSystem()",
      "RovikIF: CreateSystem() failed: failed to get current working directory"}},
    // The same with a working directory that no longer exists.
    {"RemovedWorkingDirectory",
     {"--create", "ENTITY", "--release", "--enter-removed-directory", "BASE", "--create", "ENTITY"},
     {"create 0", "release 1", "removed-directory entered", "create 1"},
     {"RovikIF: ReleaseSystem()",
      "RovikIF: CreateSystem() failed: failed to get current working directory"}},
};

class BoundaryError : public TraceEndToEnd, public testing::WithParamInterface<BoundaryCase> {};

TEST_P(BoundaryError, WritesOneErrorRecordNamingTheExport) {
    Scenario scenario;
    scenario.Set("VEKO_TRACE_LOGGING", "1");
    std::vector<std::string> actions = GetParam().actions;
    for (std::string& action : actions) {
        if (action == "ENTITY")
            action = rovikif_test::EntityPath("entity_full");
        else if (action == "BASE")
            action = scenario.Directory().Join("deep");
    }
    const HostRun run = scenario.Add(actions).Run();
    ASSERT_EQ(run.status, 0) << run.standardError;
    if (std::count(run.answers.begin(), run.answers.end(), "long-directory refused") != 0)
        GTEST_SKIP() << "this platform refuses a working directory beyond 259 characters";
    if (std::count(run.answers.begin(), run.answers.end(), "removed-directory refused") != 0)
        GTEST_SKIP() << "this platform keeps a process's working directory from being removed";
    EXPECT_EQ(run.answers, GetParam().answers);

    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));
    std::vector<std::string> errors;
    for (const Record& record : ReadRecords(file)) {
        if (record.categories.find('E') == std::string::npos)
            continue;
        EXPECT_EQ(record.categories, "    E") << record.message;
        EXPECT_TRUE(record.timed) << record.message;
        errors.push_back(record.message);
    }
    EXPECT_EQ(errors, GetParam().errorRecords);
}

INSTANTIATE_TEST_SUITE_P(Exports, BoundaryError, testing::ValuesIn(kBoundaryCases),
                         [](const testing::TestParamInfo<BoundaryCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace

// ---- faults of the host's environment ---------------------------------------------------

// A search path longer than a record holds is cut in its record; one longer than an
// environment value can be reads as empty.
struct SearchPathCase {
    const char* name;
    std::size_t length;
    // Checks the PATH record: its line, where the message starts in it, the search path set.
    std::function<void(const std::string& line, std::size_t at, const std::string& searchPath)>
        check;
};

std::ostream& operator<<(std::ostream& out, const SearchPathCase& c) {
    return out << c.name;
}

const SearchPathCase kSearchPathCases[] = {
    {"Over4KiB", 5000,
     [](const std::string& line, std::size_t at, const std::string& searchPath) {
         EXPECT_EQ(line.size(), kLongestLine);
         EXPECT_EQ(line.substr(at), ("uDll:  PATH=" + searchPath).substr(0, kLongestLine - at));
     }},
    {"Over32KiB", 40000,
     [](const std::string& line, std::size_t at, const std::string&) {
#ifdef _WIN32
         // Windows keeps no such value, so the host's own search path stays.
         (void)at;
         EXPECT_EQ(line.find("/no/such/dir"), std::string::npos) << line;
#else
         // POSIX keeps it, and the library reads a value beyond its buffer as empty.
         EXPECT_EQ(line.substr(at), "uDll:  PATH=");
#endif
     }},
};

class SearchPath : public TraceEndToEnd, public testing::WithParamInterface<SearchPathCase> {};

TEST_P(SearchPath, IsShownInOneWholeRecord) {
    std::string searchPath;
    while (searchPath.size() < GetParam().length)
        searchPath += "/no/such/dir" + std::to_string(searchPath.size()) + ":";
    Scenario scenario;
    scenario.Set("VEKO_TRACE_LOGGING", "1");
    SetFromFile(scenario, "PATH", searchPath);
    const HostRun run = scenario.Create(rovikif_test::EntityPath("entity_full")).Run();
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.answers, std::vector<std::string>{"create 0"});
    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));
    int seen = 0;
    for (const std::string& line : RawLines(file)) {
        EXPECT_LE(line.size(), kLongestLine);
        const std::string::size_type at = line.find("uDll:  PATH=");
        if (at == std::string::npos)
            continue;
        ++seen;
        GetParam().check(line, at, searchPath);
    }
    EXPECT_EQ(seen, 1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SearchPath, testing::ValuesIn(kSearchPathCases),
                         [](const testing::TestParamInfo<SearchPathCase>& param) {
                             return std::string(param.param.name);
                         });

// A module path the loader cannot take, or one that printf would read as a format.
struct ModulePathCase {
    const char* name;
    std::string directory; // made below the scenario's directory; the module goes into it
    bool copied;           // the test entity module is copied there
    std::string answer;
};

std::ostream& operator<<(std::ostream& out, const ModulePathCase& c) {
    return out << c.name;
}

const ModulePathCase kModulePathCases[] = {
    {"Over4KiB", std::string(4200, 'm'), false, "create 1"},
    {"PercentSigns", "100%s %n %d%%", true, "create 0"},
#ifdef _WIN32
    // No Windows file name holds a double quote: the load fails.
    {"QuotesAndPercentSigns", "\"%s\" 'q'", false, "create 1"},
#else
    {"QuotesAndPercentSigns", "\"%s\" 'q'", true, "create 0"},
#endif
};

class ModulePath : public TraceEndToEnd, public testing::WithParamInterface<ModulePathCase> {};

TEST_P(ModulePath, IsShownVerbatimInWholeRecords) {
    Scenario scenario;
    const std::string directory = scenario.Directory().Join(GetParam().directory);
    std::string module = directory + rovikif_test::Separator() + "entity.dll";
    if (GetParam().copied) {
        fs::create_directories(directory);
        module = rovikif_test::CopyEntity("entity_full", directory, "entity");
    }
    // The path goes to the host through a file: no command interpreter sees its characters.
    const std::string pathFile = scenario.Directory().Join("module-path.txt");
    rovikif_test::WriteFile(pathFile, module);
    const HostRun run = scenario.Set("VEKO_TRACE_LOGGING", "1")
                            .Add({"--set-from-file", "ROVIKIF_TEST_MODULE=" + pathFile,
                                  "--create-from", "ROVIKIF_TEST_MODULE"})
                            .Run();
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.answers, std::vector<std::string>{GetParam().answer});
    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));
    const std::string request = "uDll:  request to load \"" + module + "\" in mode -1";
    bool seen = false;
    for (const std::string& line : RawLines(file)) {
        EXPECT_LE(line.size(), kLongestLine);
        const std::string::size_type at = line.find("uDll:  request to load ");
        if (at == std::string::npos)
            continue;
        seen = true;
        EXPECT_EQ(line.substr(at), request.substr(0, kLongestLine - at));
    }
    EXPECT_TRUE(seen);
    if (GetParam().answer == "create 1") {
        const auto messages = Messages(ReadRecords(file));
        const std::string failed = "RovikIF: Loading Rovik entity code " + module + " failed";
        EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                               [&](const std::string& m) {
                                   return failed.compare(0, m.size(), m) == 0 &&
                                          StartsWith(m, "RovikIF: Loading Rovik entity code ");
                               }),
                  messages.end());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ModulePath, testing::ValuesIn(kModulePathCases),
                         [](const testing::TestParamInfo<ModulePathCase>& param) {
                             return std::string(param.param.name);
                         });

// Text from outside in the records of a creation: a module path the host passes, or the
// override's. Each control character shows as \xNN, every other byte as it is, so that a
// path holding a line feed and a copy of a call record makes no record of its own, and
// rovik timeline draws no lane for it.
const std::string kForgedRecord =
    "M     07:17:47:909 | RovikIF: call ReadCounterValue(systemId=77, "
    "counter=0, part=0, value=null) = 0; module; text null; process "
    "4242 thread 4242; at 10 us; 1.0 us";

struct OutsideTextCase {
    const char* name;
    std::string directory; // made below the scenario's directory; the module goes into it
    std::string shown;     // the directory as the records show it
    bool copied;           // the test entity module is copied there
    bool overridden;       // the path is the override's; the host names the test entity
    std::string answer;
};

std::ostream& operator<<(std::ostream& out, const OutsideTextCase& c) {
    return out << c.name;
}

// No Windows file name holds a control character, a quote or a colon: the loads fail there.
constexpr bool kAnyByteInAFileName =
#ifdef _WIN32
    false;
#else
    true;
#endif

const OutsideTextCase kOutsideTextCases[] = {
    {"LineFeedAndACallRecord", "m\n" + kForgedRecord + "\nn", "m\\x0A" + kForgedRecord + "\\x0An",
     kAnyByteInAFileName, false, kAnyByteInAFileName ? "create 0" : "create 1"},
    {"OverrideWithLineFeedAndACallRecord", "m\n" + kForgedRecord + "\nn",
     "m\\x0A" + kForgedRecord + "\\x0An", kAnyByteInAFileName, true,
     kAnyByteInAFileName ? "create 0" : "create 1"},
    {"ControlCharacters", std::string("\x01\t\r\x1b\x1f\x7f", 6) + "m",
     "\\x01\\x09\\x0D\\x1B\\x1F\\x7Fm", kAnyByteInAFileName, false,
     kAnyByteInAFileName ? "create 0" : "create 1"},
    // Kept as they are beside the line feed: backslashes, quotes, percent signs, UTF-8. The
    // backslash is a separator to the library on both targets, so the load fails.
    {"BackslashesQuotesPercentAndUtf8",
     "a\\b \"q\" 'r' 100%s %n \xc3\xa9\xe2\x82\xac\n" + kForgedRecord,
     "a\\b \"q\" 'r' 100%s %n \xc3\xa9\xe2\x82\xac\\x0A" + kForgedRecord, false, false, "create 1"},
};

class OutsideText : public TraceEndToEnd, public testing::WithParamInterface<OutsideTextCase> {};

TEST_P(OutsideText, ShowsInOneRecordAndDrawsNoLaneOfItsOwn) {
    Scenario scenario;
    const std::string sep(1, rovikif_test::Separator());
    const std::string directory = scenario.Directory().Join(GetParam().directory);
    std::string module = directory + sep + "entity.dll";
    if (GetParam().copied) {
        fs::create_directories(directory);
        module = rovikif_test::CopyEntity("entity_full", directory, "entity");
    }
    const std::string shown = scenario.Directory().Join(GetParam().shown) + sep + "entity.dll";
    const std::string entity = rovikif_test::EntityPath("entity_full");
    // The path goes to the host through a file: no command interpreter sees its characters.
    const std::string pathFile = scenario.Directory().Join("module-path.txt");
    rovikif_test::WriteFile(pathFile, module);
    scenario.Set("VEKO_TRACE_LOGGING", "1").Set("ROVIKIF_TRACE_CALLS", "1");
    if (GetParam().overridden)
        scenario.Add(
            {"--set-from-file", "ROVIKIF_MODULE_OVERRIDE=" + pathFile, "--create", entity});
    else
        scenario.Add({"--set-from-file", "ROVIKIF_TEST_MODULE=" + pathFile, "--create-from",
                      "ROVIKIF_TEST_MODULE"});
    const HostRun run = scenario.Add({"--release"}).Run();
    ASSERT_EQ(run.status, 0) << run.standardError;
    ASSERT_EQ(run.answers.size(), 2u);
    EXPECT_EQ(run.answers[0], GetParam().answer);
    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));

    // The records that show the path, each once and whole; no record reads as a call on
    // system 77.
    const bool loaded = GetParam().answer == "create 0";
    std::vector<std::string> expected = {"uDll:  request to load \"" + shown + "\" in mode -1",
                                         "uDll:  GetPlatformName returned \"" + shown + "\""};
    if (GetParam().overridden)
        expected.push_back("RovikIF: module for system 1 overridden: " + shown +
                           " (the host named " + entity + ")");
    if (!loaded)
        expected.push_back("RovikIF: Loading Rovik entity code " + shown + " failed");
    std::vector<std::string> failedLoads;
    const std::string failedLoad =
        "uDll: failed to load " + rovikif_test::LoaderName(shown) + " with error code ";
    for (const Record& record : ReadRecords(file)) {
        if (record.message.find(scenario.Directory().Path()) != std::string::npos) {
            EXPECT_EQ(std::count_if(record.message.begin(), record.message.end(),
                                    [](unsigned char c) { return c < 0x20 || c == 0x7f; }),
                      0)
                << record.message;
        }
        EXPECT_FALSE(StartsWith(record.message, "RovikIF: call ReadCounterValue(systemId=77"))
            << record.message;
        const auto at = std::find(expected.begin(), expected.end(), record.message);
        if (at != expected.end())
            expected.erase(at);
        if (StartsWith(record.message, "uDll: failed to load "))
            failedLoads.push_back(record.message);
    }
    EXPECT_EQ(expected, std::vector<std::string>()) << "records not written";
    EXPECT_EQ(failedLoads.size(), loaded ? 0u : 1u) << testing::PrintToString(failedLoads);
    for (const std::string& failed : failedLoads)
        EXPECT_TRUE(StartsWith(failed, failedLoad)) << failed;

    // rovik timeline draws the calls of system 1 alone.
    const std::string page = scenario.Directory().Join("timeline.html");
    const std::string events = scenario.Directory().Join("timeline.json");
    const std::string out = scenario.Directory().Join("timeline-out.txt");
    ASSERT_EQ(rovikif_test::RunCommand("\"" + rovikif_test::ProgramPath("rovik") +
                                       "\" timeline \"" + file.string() + "\" -o \"" + page +
                                       "\" --json \"" + events + "\" > \"" + out + "\" 2>&1"),
              0)
        << rovikif_test::ReadTextFile(out);
    const std::string said = rovikif_test::ReadTextFile(out);
    EXPECT_NE(said.find(" calls on 1 lane in "), std::string::npos) << said;
    EXPECT_EQ(said.find("skipped"), std::string::npos) << said;
    EXPECT_EQ(rovikif_test::ReadFile(events).find("\"systemId\":\"77\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, OutsideText, testing::ValuesIn(kOutsideTextCases),
                         [](const testing::TestParamInfo<OutsideTextCase>& param) {
                             return std::string(param.param.name);
                         });

// The trace directories cannot be made: the system is created all the same, untraced, and no
// log file appears anywhere.
struct TraceRootCase {
    const char* name;
    // The profile, relative to the scenario's directory, and a file made in its way.
    std::string profile;
    const char* blockingFile; // relative to the scenario's directory, or null
};

std::ostream& operator<<(std::ostream& out, const TraceRootCase& c) {
    return out << c.name;
}

const TraceRootCase kTraceRootCases[] = {
    {"ProfileIsAFile", "profile-file", "profile-file"},
    {"TraceRootIsAFile", "profile", "profile/.VEKO-trace"},
    {"ProfileOver4KiB", std::string(4200, 'p'), nullptr},
};

class TraceRootFault : public TraceEndToEnd, public testing::WithParamInterface<TraceRootCase> {};

TEST_P(TraceRootFault, LeavesTheSystemCreatedAndWritesNoLog) {
    Scenario scenario;
    if (GetParam().blockingFile != nullptr)
        rovikif_test::WriteFile(scenario.Directory().Join(GetParam().blockingFile), "a file");
    const std::string profile = scenario.Directory().Join(GetParam().profile);
    const HostRun run = scenario.Set("USERPROFILE", profile)
                            .Set("VEKO_TRACE_LOGGING", "2")
                            .Create(rovikif_test::EntityPath("entity_full"))
                            .Add({"--update-map", "1", "--release"})
                            .Run();
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.answers, (std::vector<std::string>{"create 0", "update-map 0", "release 1"}));
    EXPECT_TRUE(LogFilesUnder(scenario.Directory().Path()).empty());
    // Whatever reached the standard output is whole records.
    std::istringstream lines(run.standardOutput);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, std::regex("[MWFAE ]{5} .*"))) << line;
}

INSTANTIATE_TEST_SUITE_P(Profiles, TraceRootFault, testing::ValuesIn(kTraceRootCases),
                         [](const testing::TestParamInfo<TraceRootCase>& param) {
                             return std::string(param.param.name);
                         });

// The disk fills while the host traces: records are lost for the file, the host and its
// systems carry on.
TEST_F(TraceEndToEnd, DiskFillingWhileLoggingLosesOnlyRecords) {
    constexpr int kRecords = 400;
    constexpr unsigned long long kDiskRoom = 8192;
    Scenario scenario;
    const HostRun run =
        scenario.Set("VEKO_TRACE_LOGGING", "1")
            .Add({"--limit-file-size", std::to_string(kDiskRoom)})
            .Create(rovikif_test::EntityPath("entity_full"))
            .Add({"--update-map-times", std::to_string(kRecords), "--release", "--reset"})
            .Run();
    if (std::count(run.answers.begin(), run.answers.end(), "file-size refused") != 0)
        GTEST_SKIP() << "no file-size limit on this platform";
    ASSERT_EQ(run.status, 0) << run.standardError;
    EXPECT_EQ(run.answers, (std::vector<std::string>{"file-size limited", "create 0",
                                                     "update-map-times " + std::to_string(kRecords),
                                                     "release 1", "reset 1"}));
    fs::path file;
    ASSERT_TRUE(scenario.OneLogFileFor(std::to_string(run.pid), &file));
    EXPECT_EQ(fs::file_size(file), kDiskRoom);
    const std::vector<std::string> lines = RawLines(file);
    ASSERT_GT(lines.size(), 10u);
    // Every line before the one the disk cut short is a whole record.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex("[MWFAE ]{5} \\d\\d:.*"))) << lines[i];
}
