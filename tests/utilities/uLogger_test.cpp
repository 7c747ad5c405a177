// uLogger: record prefixes, lengths, echoes, and the log file.
#include "uLogger.h"

#include "TraceControl.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "scripted_local_time.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using rovikif_test::FileExists;
// The log file is written in text mode: on Windows each LF is stored as CR LF.
using rovikif_test::InTextMode;
using rovikif_test::ReadFile;
using rovikif_test::TempDirectory;
using VEKO_KALM::TraceMessage;
using VEKO_KALM::uLogger;
namespace platform = VEKO_KALM::platform;

namespace {

class LogFile : public testing::Test {
  protected:
    std::string Path() const { return directory.Join("trace.txt"); }
    TempDirectory directory;
};

// ---- record layout ---------------------------------------------------------------------

struct CategoryCase {
    int category;
    const char* prefix;
};

void PrintTo(const CategoryCase& c, std::ostream* out) {
    *out << "category " << c.category << " prefix " << testing::PrintToString(c.prefix);
}

class RecordCategory : public LogFile, public testing::WithParamInterface<CategoryCase> {};

TEST_P(RecordCategory, ShowsTheLettersOfItsBits) {
    {
        uLogger logger(Path().c_str(), false);
        TraceMessage(&logger, GetParam().category, 0, "text %d", 5);
    }
    EXPECT_EQ(ReadFile(Path()), InTextMode(std::string(GetParam().prefix) + " text 5\n"));
}

INSTANTIATE_TEST_SUITE_P(Categories, RecordCategory,
                         testing::Values(CategoryCase{1, "M     "}, CategoryCase{2, " W    "},
                                         CategoryCase{3, "MW    "}, CategoryCase{4, "  F   "},
                                         CategoryCase{8, "   A  "}, CategoryCase{16, "    E "},
                                         CategoryCase{31, "MWFAE "},
                                         // Bits above 16 show nowhere.
                                         CategoryCase{32 | 16, "    E "}));

TEST_F(LogFile, CategoryZeroWritesNothingAndOpensNothing) {
    {
        uLogger logger(Path().c_str(), false);
        TraceMessage(&logger, 0, 2, "dropped");
    }
    EXPECT_FALSE(FileExists(Path()));
}

// The local time every record of these cases is given: a moment whose digits show the
// zero padding of every field.
constexpr const char* kMoment = "2005-03-07 09:05:04.007";

struct DetailCase {
    int detail;
    const char* prefix; // what precedes the message at kMoment
};

void PrintTo(const DetailCase& c, std::ostream* out) {
    *out << "detail " << c.detail << " prefix " << testing::PrintToString(c.prefix);
}

class RecordDetail : public LogFile, public testing::WithParamInterface<DetailCase> {
  protected:
    void SetUp() override {
        ASSERT_NE(platform::SetEnvironmentValue(rovikif_test::kScriptedLocalTimeVariable, kMoment),
                  0);
    }
    void TearDown() override {
        platform::RemoveEnvironmentValue(rovikif_test::kScriptedLocalTimeVariable);
    }
};

TEST_P(RecordDetail, ChoosesTheTimePrefix) {
    {
        uLogger logger(Path().c_str(), false);
        TraceMessage(&logger, 1, GetParam().detail, "RovikIF: CreateSystem() is passed");
    }
    EXPECT_EQ(ReadFile(Path()), InTextMode(std::string("M     ") + GetParam().prefix +
                                           "RovikIF: CreateSystem() is passed\n"));
}

INSTANTIATE_TEST_SUITE_P(Details, RecordDetail,
                         testing::Values(DetailCase{0, " "}, DetailCase{1, "03/07/05 | "},
                                         DetailCase{2, "09:05:04:007 | "},
                                         DetailCase{3, "03/07/05 09:05:04:007 | "},
                                         DetailCase{7, " "}, DetailCase{-1, " "}));

struct EndingCase {
    const char* message;
    const char* line;
};

class RecordEnding : public LogFile, public testing::WithParamInterface<EndingCase> {};

TEST_P(RecordEnding, EndsInOneLineFeed) {
    {
        uLogger logger(Path().c_str(), false);
        TraceMessage(&logger, 1, 0, "%s", GetParam().message);
    }
    EXPECT_EQ(ReadFile(Path()), InTextMode(std::string("M      ") + GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(Endings, RecordEnding,
                         testing::Values(EndingCase{"text\r\n", "text\n"},
                                         EndingCase{"text\n\r", "text\n"},
                                         EndingCase{"text\n", "text\n"},
                                         EndingCase{"text\r", "text\n"},
                                         EndingCase{"text", "text\n"}, EndingCase{"", "\n"},
                                         // One empty line stays behind the record.
                                         EndingCase{"text\n\n", "text\n\n"},
                                         // Breaks inside the message stay.
                                         EndingCase{"a\nb", "a\nb\n"}));

struct LengthCase {
    std::size_t length;
    const char* ending;
    std::size_t kept;
};

class RecordLength : public LogFile, public testing::WithParamInterface<LengthCase> {};

TEST_P(RecordLength, IsCutToFitTheBufferWithItsLineFeed) {
    const std::string message = std::string(GetParam().length, 'x') + GetParam().ending;
    {
        uLogger logger(Path().c_str(), false);
        TraceMessage(&logger, 1, 0, "%s", message.c_str());
    }
    // Six category positions, the one-blank time prefix, the message, LF and terminator
    // within 4096 bytes.
    EXPECT_EQ(ReadFile(Path()), InTextMode("M      " + std::string(GetParam().kept, 'x') + "\n"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordLength,
                         testing::Values(LengthCase{4087, "", 4087}, LengthCase{4088, "", 4087},
                                         LengthCase{5000, "", 4087}, LengthCase{5000, "\r\n", 4087},
                                         LengthCase{4085, "\r\n", 4085},
                                         LengthCase{100000, "\n", 4087}));

struct TerminateCase {
    const char* text;
    int length;
    int capacity;
    const char* expected;
};

class TerminateLine : public testing::TestWithParam<TerminateCase> {};

TEST_P(TerminateLine, NormalisesTheEnd) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    std::memcpy(buffer, GetParam().text, std::strlen(GetParam().text) + 1);
    const int length = uLogger::TerminateLine(buffer, GetParam().length, GetParam().capacity);
    EXPECT_STREQ(buffer, GetParam().expected);
    EXPECT_EQ(length, static_cast<int>(std::strlen(GetParam().expected)));
    for (std::size_t i = static_cast<std::size_t>(GetParam().capacity); i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], '#');
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TerminateLine,
    testing::Values(TerminateCase{"abc", 0, 16, "abc\n"}, TerminateCase{"abc", 3, 16, "abc\n"},
                    TerminateCase{"abc\r\n", 0, 16, "abc\n"}, TerminateCase{"\n", 0, 16, "\n"},
                    TerminateCase{"\r", 0, 16, "\n"}, TerminateCase{"abcd", 0, 5, "abc\n"},
                    TerminateCase{"abc", 0, 5, "abc\n"}));

// ---- gates, reopening --------------------------------------------------------------------

TEST_F(LogFile, SwitchedOffLoggerDropsRecordsAndContinuesTheFileWhenOnAgain) {
    uLogger logger(Path().c_str(), true);
    EXPECT_TRUE(logger.IsEnabled());
    TraceMessage(&logger, 1, 0, "first");
    EXPECT_TRUE(logger.SetEnabled(false));
    EXPECT_FALSE(logger.IsEnabled());
    TraceMessage(&logger, 1, 0, "dropped");
    EXPECT_FALSE(logger.SetEnabled(true));
    TraceMessage(&logger, 1, 0, "second");
    logger.SetEnabled(false);
    EXPECT_EQ(ReadFile(Path()), InTextMode("M      first\nM      second\n"));
}

TEST_F(LogFile, AppendingLoggerKeepsOldRecordsTruncatingOneDoesNot) {
    rovikif_test::WriteFile(Path(), InTextMode("old\n"));
    {
        uLogger appending(Path().c_str(), true);
        EXPECT_TRUE(appending.GetAppendToFile());
        TraceMessage(&appending, 1, 0, "appended");
    }
    EXPECT_EQ(ReadFile(Path()), InTextMode("old\nM      appended\n"));
    {
        uLogger truncating(Path().c_str(), false);
        TraceMessage(&truncating, 1, 0, "alone");
    }
    EXPECT_EQ(ReadFile(Path()), InTextMode("M      alone\n"));
}

TEST_F(LogFile, EveryRecordRetriesAFileThatCouldNotBeOpened) {
    const std::string subdirectory = directory.Join("later");
    const std::string path = subdirectory + rovikif_test::Separator() + "trace.txt";
    uLogger logger(path.c_str(), true);
    EXPECT_EQ(logger.GetFileName(), path);
    TraceMessage(&logger, 1, 0, "lost");
    ASSERT_EQ(platform::MakeDirectory(subdirectory.c_str()), 0);
    TraceMessage(&logger, 1, 0, "kept");
    logger.SetEnabled(false);
    EXPECT_EQ(ReadFile(path), InTextMode("M      kept\n"));
}

TEST_F(LogFile, RecordIsOnDiskBeforeTheNextOneStarts) {
    uLogger logger(Path().c_str(), false);
    TraceMessage(&logger, 1, 0, "one");
    EXPECT_EQ(ReadFile(Path()), InTextMode("M      one\n"));
    TraceMessage(&logger, 16, 0, "two");
    EXPECT_EQ(ReadFile(Path()), InTextMode("M      one\n    E  two\n"));
}

TEST(TraceMessageGates, NullLoggerOrNullFormatDoNothing) {
    TraceMessage(nullptr, 1, 2, "nothing %d", 1);
    TempDirectory directory;
    const std::string path = directory.Join("trace.txt");
    {
        uLogger logger(path.c_str(), false);
        TraceMessage(&logger, 1, 2, nullptr);
    }
    EXPECT_FALSE(FileExists(path));
}

TEST_F(LogFile, CallersWriteOnTheCurrentLoggerFromTheirThreshold) {
    uLogger logger(Path().c_str(), false);
    VEKO_KALM::TraceControl* control = VEKO_KALM::TraceControl::Instance();
    control->logger = &logger;
    control->level = 2;
    VEKO_KALM::TraceAtLevel(VEKO_KALM::kTraceLevelFunctionEntry, 4, 0, "entry %d", 1);
    VEKO_KALM::TraceAtLevel(VEKO_KALM::kTraceLevelLines, 1, 0, "line %d", 2);
    control->level = 3;
    VEKO_KALM::TraceAtLevel(VEKO_KALM::kTraceLevelFunctionEntry, 4, 0, "entry %d\n", 3);
    control->logger = nullptr;
    control->level = 0;
    logger.SetEnabled(false);
    EXPECT_EQ(ReadFile(Path()), InTextMode("M      line 2\n  F    entry 3\n"));
}

// ---- standard output and debugger output -------------------------------------------------

struct EchoCase {
    const char* flags;
    bool console;
    bool debugger;
};

void PrintTo(const EchoCase& c, std::ostream* out) {
    *out << "flags " << testing::PrintToString(c.flags) << " console " << c.console << " debugger "
         << c.debugger;
}

class RecordEcho : public testing::TestWithParam<EchoCase> {};

TEST_P(RecordEcho, ReachesTheStreamsOfItsFlagsFlushed) {
    // The child ends without flushing any stream, so only records flushed by the logger
    // show.
    TempDirectory directory;
    const std::string log = directory.Join("trace.txt");
    const std::string out = directory.Join("out.txt");
    const std::string err = directory.Join("err.txt");
    ASSERT_EQ(rovikif_test::RunCommand("\"" + rovikif_test::ProgramPath("logging_child") +
                                       "\" echo \"" + log + "\" " + GetParam().flags + " > \"" +
                                       out + "\" 2> \"" + err + "\""),
              0);
    const std::string records = "M      echo check 1\nM      echo check 2\nM      echo check 3\n";
    EXPECT_EQ(ReadFile(log), InTextMode(records));
    // The standard output is a text-mode stream as well.
    EXPECT_EQ(ReadFile(out), GetParam().console ? InTextMode(records) : "");
#ifndef _WIN32
    // Here the debugger output is the standard error stream; it receives the LF as is.
    EXPECT_EQ(ReadFile(err), GetParam().debugger ? records : "");
#endif
}

INSTANTIATE_TEST_SUITE_P(Flags, RecordEcho,
                         testing::Values(EchoCase{"none", false, false},
                                         EchoCase{"console", true, false},
                                         EchoCase{"debugger", false, true},
                                         EchoCase{"both", true, true}));

#if defined(__GLIBC__)
// The standard output and standard error (the debugger output here) replaced by streams
// that note, at each write, what the earlier outputs hold by then.
struct OutputObserver {
    std::string logPath;
    std::string console;
    std::vector<std::string> events;

    static ssize_t OnConsole(void* cookie, const char* data, std::size_t size) {
        auto* self = static_cast<OutputObserver*>(cookie);
        self->console.append(data, size);
        self->events.push_back("console [" + std::string(data, size) + "] file [" +
                               ReadFile(self->logPath) + "]");
        return static_cast<ssize_t>(size);
    }
    static ssize_t OnDebugger(void* cookie, const char* data, std::size_t size) {
        auto* self = static_cast<OutputObserver*>(cookie);
        self->events.push_back("debugger [" + std::string(data, size) + "] console [" +
                               self->console + "]");
        return static_cast<ssize_t>(size);
    }
};

TEST_F(LogFile, OutputsComeInTheOrderFileConsoleDebugger) {
    OutputObserver observer{Path(), {}, {}};
    cookie_io_functions_t console{nullptr, &OutputObserver::OnConsole, nullptr, nullptr};
    cookie_io_functions_t debugger{nullptr, &OutputObserver::OnDebugger, nullptr, nullptr};
    std::FILE* consoleStream = fopencookie(&observer, "w", console);
    std::FILE* debuggerStream = fopencookie(&observer, "w", debugger);
    ASSERT_NE(consoleStream, nullptr);
    ASSERT_NE(debuggerStream, nullptr);
    // Both buffered: only a flush hands text on.
    std::setvbuf(debuggerStream, nullptr, _IOLBF, 0);
    std::fflush(stdout);
    std::FILE* const savedOut = stdout;
    std::FILE* const savedErr = stderr;
    stdout = consoleStream;
    stderr = debuggerStream;
    {
        uLogger logger(Path().c_str(), false);
        logger.SetEchoToConsole(true);
        logger.SetEchoToDebugger(true);
        TraceMessage(&logger, 1, 0, "one");
        TraceMessage(&logger, 2, 0, "two");
    }
    stdout = savedOut;
    stderr = savedErr;
    std::fclose(consoleStream);
    std::fclose(debuggerStream);

    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"console [M      one\n] file [M      one\n]",
                                        "debugger [M      one\n] console [M      one\n]",
                                        "console [ W     two\n] file [M      one\n W     two\n]",
                                        "debugger [ W     two\n] console [M      one\n W     "
                                        "two\n]"}));
}
#endif

// ---- many threads on one logger ----------------------------------------------------------

TEST_F(LogFile, RecordsOfManyThreadsAreWholeCompleteAndInOrder) {
    constexpr int kThreads = 16;
    constexpr int kRecords = 1000;
    const std::string filler(120, '.');
    {
        uLogger logger(Path().c_str(), false);
        std::atomic<bool> start{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                while (!start.load())
                    std::this_thread::yield();
                for (int r = 0; r < kRecords; ++r)
                    TraceMessage(&logger, 1, 2, "thread %d record %d %s end", t, r, filler.c_str());
            });
        start = true;
        for (std::thread& thread : threads)
            thread.join();
    }

    const std::regex line("M     \\d\\d:\\d\\d:\\d\\d:\\d{3} \\| thread (\\d+) record (\\d+) " +
                          filler + " end");
    std::istringstream file(ReadFile(Path()));
    std::vector<int> next(kThreads, 0); // each thread's next record number
    int lines = 0;
    for (std::string text; std::getline(file, text); ++lines) {
#ifdef _WIN32
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.back(), '\r') << text;
        text.pop_back();
#endif
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << "line " << lines << ": " << text;
        const int thread = std::stoi(match[1]);
        ASSERT_LT(thread, kThreads) << text;
        ASSERT_EQ(std::stoi(match[2]), next[thread]) << "line " << lines;
        ++next[thread];
    }
    EXPECT_EQ(lines, kThreads * kRecords);
    EXPECT_EQ(next, std::vector<int>(kThreads, kRecords));
}

} // namespace
