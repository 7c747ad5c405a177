// The logger set-up: levels, log file paths, the free-space rule.
#include "TraceConfiguration.h"

#include "Environment.h"
#include "TraceControl.h"
#include "expectations.h"
#include "platform/environment.h"
#include "scripted_disk_space.h"
#include "source_utilities_error.h"
#include "test_support.h"
#include "uLogger.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

// ConfigureTrace builds and reports paths with backslashes.
using rovikif_test::Backslashed;
using rovikif_test::FileExists;
using rovikif_test::kQueriedDirectoryVariable;
using rovikif_test::kQueriedNull;
using rovikif_test::kQueriedPrefix;
using rovikif_test::kScriptedFreeBytesVariable;
using rovikif_test::ReadFile;
using rovikif_test::Separator;
using rovikif_test::TempDirectory;
using VEKO_KALM::ConfigureTrace;
using VEKO_KALM::ReadEnvironmentVariable;
using VEKO_KALM::ReadTraceLevel;
using VEKO_KALM::source_utilities_error;
using VEKO_KALM::TraceControl;
using VEKO_KALM::uLogger;

namespace fs = std::filesystem;
namespace platform = VEKO_KALM::platform;

namespace {

// The tests' own variable names, so that nothing in the environment of the run interferes.
constexpr const char* kLevelVariable = "ROVIKIF_TEST_LEVEL";
constexpr const char* kDirectoryVariable = "ROVIKIF_TEST_LOG_DIR";
constexpr const char* kFileName = "trace.txt";

// Sets the variable, or removes it for a null value.
void SetVariable(const char* name, const char* value) {
    if (value == nullptr)
        platform::RemoveEnvironmentValue(name);
    else
        ASSERT_NE(platform::SetEnvironmentValue(name, value), 0) << name;
}

// The log file's records without their line ends: the file is written in text mode, so
// each one ends in CR LF on Windows and in LF elsewhere.
std::vector<std::string> Records(const std::string& contents) {
    EXPECT_TRUE(rovikif_test::HasTextModeLineEnds(contents));
    const std::string text = rovikif_test::FromTextMode(contents);
    std::vector<std::string> records;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find('\n', start)) != std::string::npos;
         start = found + 1)
        records.push_back(text.substr(start, found - start));
    EXPECT_EQ(start, text.size()) << "text after the last line end: " << contents;
    return records;
}

// A record of category M with the time of day, carrying the message.
void ExpectTimedMessage(const std::string& record, const std::string& message) {
    const std::size_t prefixLength = 21; // "M     hh:mm:ss:mmm | "
    ASSERT_GE(record.size(), prefixLength) << record;
    EXPECT_TRUE(std::regex_match(record.substr(0, prefixLength),
                                 std::regex(R"(M     \d\d:\d\d:\d\d:\d\d\d \| )")))
        << record;
    EXPECT_EQ(record.substr(prefixLength), message);
}

class ConfigureTraceTest : public testing::Test {
  protected:
    void SetUp() override {
        // Set inside the process: Wine gives its processes a profile of its own.
        SetVariable("USERPROFILE", profile_.Path().c_str());
        for (const char* name : {kLevelVariable, kDirectoryVariable, kScriptedFreeBytesVariable,
                                 kQueriedDirectoryVariable})
            platform::RemoveEnvironmentValue(name);
    }

    void TearDown() override {
        // This control is the test's own, unlike the process-wide one, so the loggers it was
        // given are released here.
        Remember();
        for (uLogger* logger : loggers_)
            delete logger;
    }

    // ConfigureTrace with the test's variable names.
    bool Configure(const char* fileName = kFileName, bool useNamedLoggers = true) {
        Remember(); // the call may displace the current logger
        return ConfigureTrace(&control_, fileName, kLevelVariable, kDirectoryVariable,
                              useNamedLoggers);
    }

    // The directory that the directory variable names, as the variable gives it, and the
    // same in the platform's notation. It does not exist until a test makes it.
    std::string LogDirectory() const { return Backslashed(LogDirectoryOnDisk()); }
    std::string LogDirectoryOnDisk() const { return scratch_.Join("logs"); }
    std::string LogFileOnDisk() const { return LogDirectoryOnDisk() + Separator() + kFileName; }

    // What the last free-space query was asked about; empty when none was made.
    std::string Queried() const { return ReadEnvironmentVariable(kQueriedDirectoryVariable); }

    // The trace root under the test's profile, as the directory lines show it.
    std::string TraceRoot() const { return Backslashed(profile_.Path()) + "\\.VEKO-trace"; }
    std::string TraceDirectoryOnDisk(const char* name) const {
        return profile_.Join(".VEKO-trace") + Separator() + name;
    }

    TempDirectory profile_;
    TempDirectory scratch_;
    TraceControl control_;

  private:
    void Remember() {
        loggers_.insert(control_.logger);
        for (const auto& entry : control_.loggersByName)
            loggers_.insert(entry.second);
        loggers_.erase(nullptr);
    }

    std::set<uLogger*> loggers_;
};

// ---- level table -----------------------------------------------------------------------

struct LevelCase {
    const char* label;
    const char* text; // null: the variable is unset
    bool enabled;
    bool echoToConsole;
    bool echoToDebugger;
    int controlLevel;
};

void PrintTo(const LevelCase& c, std::ostream* out) {
    *out << c.label << ": " << testing::PrintToString(c.text) << " enabled " << c.enabled
         << " console " << c.echoToConsole << " debugger " << c.echoToDebugger << " level "
         << c.controlLevel;
}

class LevelTable : public ConfigureTraceTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(LevelTable, SetsTheLoggersOutputsAndTheControlLevel) {
    SetVariable(kLevelVariable, GetParam().text);
    SetVariable(kDirectoryVariable, LogDirectory().c_str());
    ASSERT_TRUE(Configure());
    uLogger* logger = control_.logger;
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->IsEnabled(), GetParam().enabled);
    EXPECT_EQ(logger->GetEchoToConsole(), GetParam().echoToConsole);
    EXPECT_EQ(logger->GetEchoToDebugger(), GetParam().echoToDebugger);
    EXPECT_EQ(control_.level, GetParam().controlLevel);
    EXPECT_TRUE(logger->GetAppendToFile());
    EXPECT_EQ(control_.loggerCount, 1);
    // Only an enabled logger writes the two directory lines, and so makes the log file.
    EXPECT_EQ(FileExists(LogFileOnDisk()), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelTable,
    testing::Values(LevelCase{"One", "1", true, false, false, 1},
                    LevelCase{"Two", "2", true, true, false, 1},
                    LevelCase{"Three", "3", true, false, false, 2},
                    LevelCase{"Four", "4", true, true, false, 2},
                    LevelCase{"Five", "5", true, true, true, 2},
                    LevelCase{"Six", "6", true, true, true, 3},
                    // Anything else switches the logger off and is kept as read.
                    LevelCase{"Seven", "7", false, false, false, 7},
                    LevelCase{"Zero", "0", false, false, false, 0},
                    LevelCase{"Negative", "-3", false, false, false, -3},
                    LevelCase{"BlankDigitLetters", " 2abc", true, true, false, 1},
                    LevelCase{"Letters", "abc", false, false, false, 0},
                    LevelCase{"Empty", "", false, false, false, 0},
                    LevelCase{"Unset", nullptr, false, false, false, 0},
                    LevelCase{"BeyondTheIntRange", "99999999999", false, false, false, INT_MAX}),
    [](const testing::TestParamInfo<LevelCase>& param) { return std::string(param.param.label); });

TEST_F(ConfigureTraceTest, LevelSixWritesTheTwoDirectoryLinesFirst) {
    ASSERT_TRUE(fs::create_directory(LogDirectoryOnDisk()));
    SetVariable(kLevelVariable, "6");
    SetVariable(kDirectoryVariable, LogDirectory().c_str());
    ASSERT_TRUE(Configure());
    EXPECT_EQ(control_.level, 3);

    const std::vector<std::string> records = Records(ReadFile(LogFileOnDisk()));
    ASSERT_EQ(records.size(), 2u);
    // Users read the directories in the system's own notation.
    ExpectTimedMessage(records[0], "Logger : trace user settings directory is " +
                                       TraceDirectoryOnDisk("settings"));
    ExpectTimedMessage(records[1], "Logger : trace temporary data directory is " +
                                       TraceDirectoryOnDisk("data"));
}

TEST_F(ConfigureTraceTest, UnsetLevelMakesTheTraceDirectoriesButNoLogFile) {
    SetVariable(kDirectoryVariable, LogDirectory().c_str());
    ASSERT_TRUE(Configure());
    ASSERT_NE(control_.logger, nullptr);
    EXPECT_FALSE(control_.logger.load()->IsEnabled());
    EXPECT_EQ(control_.level, 0);
    EXPECT_TRUE(fs::is_directory(LogDirectoryOnDisk()));
    EXPECT_FALSE(FileExists(LogFileOnDisk()));
    EXPECT_TRUE(fs::is_directory(TraceDirectoryOnDisk("settings")));
    EXPECT_TRUE(fs::is_directory(TraceDirectoryOnDisk("data")));
}

// ---- log file path and the directory asked about -----------------------------------------

struct DirectoryValueCase {
    const char* label;
    const char* ending;   // appended to the log directory in the variable's value
    const char* pathTail; // what follows the log directory in the path
};

class DirectoryValue : public ConfigureTraceTest,
                       public testing::WithParamInterface<DirectoryValueCase> {};

TEST_P(DirectoryValue, IsJoinedToTheFileNameByABackslash) {
    const std::string value = LogDirectory() + GetParam().ending;
    SetVariable(kDirectoryVariable, value.c_str());
    ASSERT_TRUE(Configure());
    ASSERT_NE(control_.logger, nullptr);
    EXPECT_EQ(control_.logger.load()->GetFileName(), LogDirectory() + GetParam().pathTail);
    EXPECT_EQ(Queried(), kQueriedPrefix + value);
    EXPECT_TRUE(fs::is_directory(LogDirectoryOnDisk()));
}

INSTANTIATE_TEST_SUITE_P(Paths, DirectoryValue,
                         testing::Values(DirectoryValueCase{"Plain", "", "\\trace.txt"},
                                         // No test for a backslash already there.
                                         DirectoryValueCase{"TrailingBackslash", "\\",
                                                            "\\\\trace.txt"}),
                         [](const testing::TestParamInfo<DirectoryValueCase>& param) {
                             return std::string(param.param.label);
                         });

TEST_F(ConfigureTraceTest, DirectoryIsCreatedOneLevelOnly) {
    const std::string value = LogDirectory() + "\\inner";
    SetVariable(kDirectoryVariable, value.c_str());
    SetVariable(kLevelVariable, "1");
    // The set-up goes on without its directory.
    ASSERT_TRUE(Configure());
    EXPECT_FALSE(fs::exists(LogDirectoryOnDisk()));
    EXPECT_EQ(control_.logger.load()->GetFileName(), value + "\\" + kFileName);
    EXPECT_TRUE(control_.logger.load()->IsEnabled());
}

struct BareNameCase {
    const char* label;
    const char* directoryVariable; // the variable itself stays unset
    std::string queried;
};

void PrintTo(const BareNameCase& c, std::ostream* out) {
    *out << c.label << ": variable " << testing::PrintToString(c.directoryVariable) << " queried "
         << testing::PrintToString(c.queried);
}

class BareFileName : public ConfigureTraceTest, public testing::WithParamInterface<BareNameCase> {};

TEST_P(BareFileName, IsThePathWithoutADirectoryValue) {
    ASSERT_TRUE(
        ConfigureTrace(&control_, kFileName, kLevelVariable, GetParam().directoryVariable, true));
    ASSERT_NE(control_.logger, nullptr);
    EXPECT_EQ(control_.logger.load()->GetFileName(), kFileName);
    EXPECT_EQ(Queried(), GetParam().queried);
}

INSTANTIATE_TEST_SUITE_P(Paths, BareFileName,
                         testing::Values(
                             // The variable's value is asked about even when it is empty...
                             BareNameCase{"UnsetVariable", kDirectoryVariable, kQueriedPrefix},
                             // ...and the current disk (a null directory) without a variable name.
                             BareNameCase{"NoVariableName", nullptr, kQueriedNull}),
                         [](const testing::TestParamInfo<BareNameCase>& param) {
                             return std::string(param.param.label);
                         });

// ---- free space ------------------------------------------------------------------------

struct FreeSpaceCase {
    const char* label;
    const char* freeBytes; // the scripted answer; null: plenty
    bool accepted;
};

void PrintTo(const FreeSpaceCase& c, std::ostream* out) {
    *out << c.label << ": free " << testing::PrintToString(c.freeBytes) << " accepted "
         << c.accepted;
}

class FreeSpace : public ConfigureTraceTest, public testing::WithParamInterface<FreeSpaceCase> {};

TEST_P(FreeSpace, BelowTheMinimumRefusesTheSetUp) {
    SetVariable(kScriptedFreeBytesVariable, GetParam().freeBytes);
    SetVariable(kDirectoryVariable, LogDirectory().c_str());
    SetVariable(kLevelVariable, "1");
    control_.level = 42;
    EXPECT_EQ(Configure(), GetParam().accepted);
    EXPECT_EQ(Queried(), kQueriedPrefix + LogDirectory());
    if (GetParam().accepted) {
        EXPECT_NE(control_.logger, nullptr);
        EXPECT_EQ(control_.loggerCount, 1);
        EXPECT_EQ(control_.level, 1);
        EXPECT_TRUE(fs::is_directory(LogDirectoryOnDisk()));
    } else {
        EXPECT_EQ(control_.logger, nullptr);
        EXPECT_EQ(control_.loggerCount, 0);
        EXPECT_TRUE(control_.loggersByName.empty());
        EXPECT_EQ(control_.level, 42);
        EXPECT_FALSE(fs::exists(LogDirectoryOnDisk()));
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, FreeSpace,
                         testing::Values(FreeSpaceCase{"OneByteShort", "5119999", false},
                                         FreeSpaceCase{"ExactlyTheMinimum", "5120000", true},
                                         FreeSpaceCase{"Plenty", nullptr, true},
                                         FreeSpaceCase{"QueryFails", "fail", false}),
                         [](const testing::TestParamInfo<FreeSpaceCase>& param) {
                             return std::string(param.param.label);
                         });

// ---- reuse of loggers ------------------------------------------------------------------

TEST_F(ConfigureTraceTest, SameNameReturnsTheRegisteredLoggerAndReadsNothing) {
    SetVariable(kDirectoryVariable, LogDirectory().c_str());
    SetVariable(kLevelVariable, "1");
    ASSERT_TRUE(Configure());
    uLogger* first = control_.logger;

    // Neither variable is read again and the disk is not asked: a level change and a failing
    // query make no difference.
    SetVariable(kLevelVariable, "6");
    SetVariable(kScriptedFreeBytesVariable, "fail");
    platform::RemoveEnvironmentValue(kQueriedDirectoryVariable);
    ASSERT_TRUE(Configure());
    EXPECT_EQ(control_.logger, first);
    EXPECT_EQ(control_.loggerCount, 1);
    EXPECT_EQ(control_.level, 1);
    EXPECT_EQ(Queried(), "");
    EXPECT_EQ(Records(ReadFile(LogFileOnDisk())).size(), 2u);
}

TEST_F(ConfigureTraceTest, NewNameAddsALoggerAndKeepsTheEarlierRegistered) {
    SetVariable(kDirectoryVariable, LogDirectory().c_str());
    ASSERT_TRUE(Configure("first.txt"));
    uLogger* first = control_.logger;
    ASSERT_TRUE(Configure("second.txt"));
    uLogger* second = control_.logger;
    EXPECT_NE(second, first);
    EXPECT_EQ(control_.loggerCount, 2);
    EXPECT_EQ(control_.loggersByName.size(), 2u);
    EXPECT_EQ(control_.FindLogger("first.txt"), first);
    EXPECT_EQ(control_.FindLogger("second.txt"), second);
    // Registered under the name as passed, not the path.
    EXPECT_EQ(second->GetFileName(), LogDirectory() + "\\second.txt");
}

TEST_F(ConfigureTraceTest, WithoutNamedLoggersTheCurrentLoggerIsKept) {
    ASSERT_TRUE(Configure("first.txt", false));
    uLogger* first = control_.logger;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(control_.loggersByName.empty());
    ASSERT_TRUE(Configure("second.txt", false));
    EXPECT_EQ(control_.logger, first);
    EXPECT_EQ(control_.loggerCount, 1);
    EXPECT_FALSE(control_.useNamedLoggers);
}

TEST_F(ConfigureTraceTest, NamedLookupDisplacesAnUnregisteredLogger) {
    ASSERT_TRUE(Configure(kFileName, false));
    uLogger* unregistered = control_.logger;

    // The lookup finds nothing, so the refused set-up leaves no current logger.
    SetVariable(kScriptedFreeBytesVariable, "fail");
    EXPECT_FALSE(Configure(kFileName, true));
    EXPECT_EQ(control_.logger, nullptr);
    EXPECT_TRUE(control_.useNamedLoggers);
    EXPECT_EQ(control_.loggerCount, 1);

    SetVariable(kScriptedFreeBytesVariable, nullptr);
    ASSERT_TRUE(Configure(kFileName, true));
    EXPECT_NE(control_.logger, unregistered);
    EXPECT_EQ(control_.FindLogger(kFileName), control_.logger);
    EXPECT_EQ(control_.loggerCount, 2);
}

TEST_F(ConfigureTraceTest, FindLoggerComparesLetterCase) {
    ASSERT_TRUE(Configure("Trace.txt"));
    EXPECT_NE(control_.FindLogger("Trace.txt"), nullptr);
    EXPECT_EQ(control_.FindLogger("trace.txt"), nullptr);
    EXPECT_EQ(control_.FindLogger("TRACE.TXT"), nullptr);
}

// ---- refusals and errors -----------------------------------------------------------------

struct NullArgumentCase {
    const char* label;
    const char* fileName;
    const char* levelVariable;
};

void PrintTo(const NullArgumentCase& c, std::ostream* out) {
    *out << c.label << ": file " << testing::PrintToString(c.fileName) << " level variable "
         << testing::PrintToString(c.levelVariable);
}

class NullArgument : public ConfigureTraceTest,
                     public testing::WithParamInterface<NullArgumentCase> {};

TEST_P(NullArgument, RefusesAndChangesNothing) {
    // A current logger from a call without named loggers, which a named lookup would drop.
    ASSERT_TRUE(Configure(kFileName, false));
    uLogger* current = control_.logger;
    platform::RemoveEnvironmentValue(kQueriedDirectoryVariable);
    SetVariable(kLevelVariable, "1");

    EXPECT_FALSE(ConfigureTrace(&control_, GetParam().fileName, GetParam().levelVariable,
                                kDirectoryVariable, true));
    EXPECT_EQ(control_.logger, current);
    EXPECT_FALSE(control_.useNamedLoggers);
    EXPECT_EQ(control_.loggerCount, 1);
    EXPECT_EQ(control_.level, 0);
    EXPECT_TRUE(control_.loggersByName.empty());
    EXPECT_EQ(Queried(), "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, NullArgument,
                         testing::Values(NullArgumentCase{"FileName", nullptr, kLevelVariable},
                                         NullArgumentCase{"LevelVariable", kFileName, nullptr}),
                         [](const testing::TestParamInfo<NullArgumentCase>& param) {
                             return std::string(param.param.label);
                         });

TEST_F(ConfigureTraceTest, MissingProfileRaisesWithTheLoggerInPlace) {
    // POSIX stands in HOME for a missing profile, so both go.
    platform::RemoveEnvironmentValue("USERPROFILE");
    platform::RemoveEnvironmentValue("HOME");
    SetVariable(kDirectoryVariable, LogDirectory().c_str());
    SetVariable(kLevelVariable, "3");
    EXPECT_THROW(Configure(), source_utilities_error);
    ASSERT_NE(control_.logger, nullptr);
    EXPECT_EQ(control_.FindLogger(kFileName), control_.logger);
    EXPECT_EQ(control_.loggerCount, 1);
    EXPECT_EQ(control_.level, 2);
    EXPECT_TRUE(control_.logger.load()->IsEnabled());
    EXPECT_EQ(control_.logger.load()->GetFileName(), LogDirectory() + "\\" + kFileName);
}

// ---- level text ------------------------------------------------------------------------

struct LevelTextCase {
    const char* text;
    int level;
};

void PrintTo(const LevelTextCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text) << " level " << c.level;
}

class LevelText : public testing::TestWithParam<LevelTextCase> {};

TEST_P(LevelText, ReadsAsAtoiWithOutOfRangeSaturated) {
    EXPECT_EQ(ReadTraceLevel(GetParam().text), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LevelText,
    testing::Values(LevelTextCase{" 2abc", 2}, LevelTextCase{"abc", 0}, LevelTextCase{"", 0},
                    LevelTextCase{"+5", 5}, LevelTextCase{"-3", -3}, LevelTextCase{"\t6", 6},
                    LevelTextCase{"\n\v\f\r 4", 4}, LevelTextCase{"007", 7},
                    LevelTextCase{"+-1", 0}, LevelTextCase{"- 1", 0}, LevelTextCase{"1 2", 1},
                    LevelTextCase{"2147483647", INT_MAX}, LevelTextCase{"-2147483648", INT_MIN},
                    LevelTextCase{"2147483648", INT_MAX}, LevelTextCase{"99999999999", INT_MAX},
                    LevelTextCase{"-99999999999", INT_MIN},
                    LevelTextCase{"123456789012345678901234567890", INT_MAX}));

} // namespace
