// rovik timeline's reading of a log, record by record from tables, and what its page and
// trace-event writers make of the calls read.
#include "timeline/Families.h"
#include "timeline/Page.h"
#include "timeline/TimelineRecords.h"
#include "timeline/TimelineWriters.h"

#include "OperationList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using rovik::timeline::Call;
using rovik::timeline::LineKind;
using rovik::timeline::Summary;

// This takes 21 characters: six for the category letter and its padding, twelve for the time,
// three for the bar with its spaces. A record's own text thus starts at column 22 and an
// operation's name at column 36, which the columns in kMalformed build on. It must stay above the
// tables that use it: strings at namespace scope are initialised in the order of their
// definitions, so a table placed earlier would read an unconstructed string.
const std::string kPrefix = "M     12:36:47:484 | ";

// A record of the form the library writes, from its parts.
std::string CallRecord(const std::string& call, const std::string& tail) {
    // The two parts are joined with nothing between them, so a tail has to bring its own "; ".
    // That lets a case cut the record at any character, or end it with a carriage return.
    return kPrefix + "RovikIF: call " + call + tail;
}
// The end of a well-formed record, 50 characters long. Cases that break something earlier in the
// line append it, so that the earlier break is the first thing wrong. Like kPrefix, it has to be
// defined before the tables that use it.
const std::string kTail = "; process 4242 thread 4243; at 1234567 us; 12.4 us";

// One line and what ReadLine must make of it. Strings are expected as the record writes them:
// quotes and escapes stay in, and undoing them is left to the writers.
struct CallCase {
    const char* name;
    std::string line;
    std::string exportName;
    // Name and value of each argument in the record's order, systemId among them. The values stay
    // text, so a pointer, a flag and a number are compared by their spelling.
    std::vector<std::pair<std::string, std::string>> arguments;
    // Taken from the argument named systemId wherever it stands: second in SystemIdNotFirst, where
    // the first argument is a pointer. It may be negative, as in ReleaseText.
    int system;
    long long result;
    // One of three forms: "module", "not loaded", or "missing " followed by the name of an entry
    // point, which may differ from the operation called (HasPreciseBP is answered by missing
    // HasPreciseHWBP).
    std::string answered;
    std::string text;
    // False where the text is the bare word null, true for a quoted text and also for the two
    // unquoted forms, RovikIF message and release text.
    bool withText;
    std::uint32_t process;
    std::uint32_t thread;
    // Microseconds, signed, since a call may have started before the moment the log counts from:
    // NegativeStartAndLongLargeNumbers has -15.
    std::int64_t at;
    double duration;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CallCase. Without it a failure would show the parameter as a dump of the struct's bytes
// instead of the case's name.
void PrintTo(const CallCase& c, std::ostream* out) {
    *out << c.name;
}

// The quoted cases carry the record's own separators inside the quotes, for example "; process 1
// thread 2; at 3 us; 4 us) = 0" within a text. A reader that searched the line for "; process " or
// ") = " would stop inside the quotes and take process 1 instead of 4242, so these rows hold
// ReadLine to stepping over a quoted value as a whole.
const std::vector<CallCase> kCalls = {
    {"Plain",
     kPrefix + "RovikIF: call ReadCounterValue(systemId=5, counter=1, part=0, value=0x7ffd4c20) "
               "= 0; module; text null; process 4242 thread 4243; at 1234567 us; 12.4 us",
     "ReadCounterValue",
     {{"systemId", "5"}, {"counter", "1"}, {"part", "0"}, {"value", "0x7ffd4c20"}},
     5,
     0,
     "module",
     "null",
     false,
     4242,
     4243,
     1234567,
     12.4},
    {"SystemIdNotFirst",
     CallRecord("ProgramRovik(unit=0x7ffd67722f00, systemId=12, mode=3, data=null) = -1",
                "; "
                "not loaded; text RovikIF message" +
                    kTail),
     "ProgramRovik",
     {{"unit", "0x7ffd67722f00"}, {"systemId", "12"}, {"mode", "3"}, {"data", "null"}},
     12,
     -1,
     "not loaded",
     "RovikIF message",
     true,
     4242,
     4243,
     1234567,
     12.4},
    {"MissingEntryPoint",
     CallRecord("HasPreciseBP(systemId=3, flag=false) = 0",
                "; missing HasPreciseHWBP; text null" + kTail),
     "HasPreciseBP",
     {{"systemId", "3"}, {"flag", "false"}},
     3,
     0,
     "missing HasPreciseHWBP",
     "null",
     false,
     4242,
     4243,
     1234567,
     12.4},
    {"ReleaseText",
     CallRecord("ReleaseSystem(systemId=-7) = 1", "; module; text release text" + kTail),
     "ReleaseSystem",
     {{"systemId", "-7"}},
     -7,
     1,
     "module",
     "release text",
     true,
     4242,
     4243,
     1234567,
     12.4},
    {"QuotedTextWithEscapes",
     CallRecord("GetDPMask(systemId=1, index=4) = -2",
                "; module; text \"a \\\"b\\\" c\\\\d\\x0D\\xff; process 1 thread 2; at 3 us; "
                "4 us) = 0\"" +
                    kTail),
     "GetDPMask",
     {{"systemId", "1"}, {"index", "4"}},
     1,
     -2,
     "module",
     "\"a \\\"b\\\" c\\\\d\\x0D\\xff; process 1 thread 2; at 3 us; 4 us) = 0\"",
     true,
     4242,
     4243,
     1234567,
     12.4},
    {"QuotedArgumentWithSeparators",
     CallRecord("CreateSystem(systemId=1, modulePath=\"C:\\\\m, x=1) = 2.dll\", hostData1=null, "
                "hostData2=0xABCDEF) = 0",
                "; module; text null" + kTail),
     "CreateSystem",
     {{"systemId", "1"},
      {"modulePath", "\"C:\\\\m, x=1) = 2.dll\""},
      {"hostData1", "null"},
      {"hostData2", "0xABCDEF"}},
     1,
     0,
     "module",
     "null",
     false,
     4242,
     4243,
     1234567,
     12.4},
    // A call that started before the one that took the process's first place.
    {"NegativeStartAndLongLargeNumbers",
     CallRecord("ConvertCounterValue(systemId=2147483647, counter=-2147483648, value=null) = "
                "-9223372036854775808",
                "; module; text null; process 4294967295 thread 0; at -15 us; 3600000000.5 us"),
     "ConvertCounterValue",
     {{"systemId", "2147483647"}, {"counter", "-2147483648"}, {"value", "null"}},
     2147483647,
     -9223372036854775807LL - 1,
     "module",
     "null",
     false,
     4294967295U,
     0,
     -15,
     3600000000.5},
    // The times at their bounds, 2^53 microseconds either way.
    {"TimesAtTheirBounds",
     CallRecord("RovikPreRun(systemId=1) = 0",
                "; module; text null; process 1 thread 2; at -9007199254740992 us; "
                "9007199254740992.0 us"),
     "RovikPreRun",
     {{"systemId", "1"}},
     1,
     0,
     "module",
     "null",
     false,
     1,
     2,
     -9007199254740992LL,
     9007199254740992.0},
    {"CarriageReturnOfAWindowsLog",
     CallRecord("RovikPreRun(systemId=1) = 0", "; module; text null" + kTail + "\r"),
     "RovikPreRun",
     {{"systemId", "1"}},
     1,
     0,
     "module",
     "null",
     false,
     4242,
     4243,
     1234567,
     12.4},
    {"OtherCategoryAndDatePrefix",
     " W    12/30/26 07:17:47:909 | RovikIF: call DSPHaltRefresh(systemId=9) = 2; module; text "
     "null; process 10 thread 11; at 0 us; 0.0 us",
     "DSPHaltRefresh",
     {{"systemId", "9"}},
     9,
     2,
     "module",
     "null",
     false,
     10,
     11,
     0,
     0},
};

// The fixture holds no state; it ties the parameter type to the suite name that TEST_P and
// INSTANTIATE_TEST_SUITE_P must both use.
class TimelineCallRecord : public testing::TestWithParam<CallCase> {};

// Reads one line and compares the call field by field, then puts stamp and record together again
// to show that no character of the line was lost or moved.
TEST_P(TimelineCallRecord, ReadsEveryField) {
    const CallCase& c = GetParam();
    Call call;
    Summary summary;
    std::string reason;
    // An assertion rather than an expectation, because the fields of a line not read as a call say
    // nothing. The reason is printed with it and tells the column at which reading stopped.
    ASSERT_EQ(rovik::timeline::ReadLine(c.line, call, summary, reason), LineKind::kCall) << reason;
    EXPECT_EQ(call.exportName, c.exportName);
    // Has to stop the test on a difference: the loop below indexes both lists up to the expected
    // size and would run past the end of a shorter one.
    ASSERT_EQ(call.arguments.size(), c.arguments.size());
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
        EXPECT_EQ(call.arguments[i].name, c.arguments[i].first);
        EXPECT_EQ(call.arguments[i].value, c.arguments[i].second);
    }
    EXPECT_EQ(call.system, c.system);
    EXPECT_EQ(call.result, c.result);
    EXPECT_EQ(call.answered, c.answered);
    EXPECT_EQ(call.text, c.text);
    EXPECT_EQ(call.withText, c.withText);
    EXPECT_EQ(call.process, c.process);
    EXPECT_EQ(call.thread, c.thread);
    EXPECT_EQ(call.at, c.at);
    EXPECT_DOUBLE_EQ(call.duration, c.duration);
    // The carriage return of a log with Windows line ends must not reach the record, so it is
    // taken off the expected line too. Calling back() needs a line that is not empty, which holds
    // for the rows of kCalls.
    const std::string line = c.line.back() == '\r' ? c.line.substr(0, c.line.size() - 1) : c.line;
    // The category takes the first six characters in both prefixes used, "M" with five spaces and
    // " W" with four, so what follows starts with the stamp. The stamp is the time alone in the
    // first and "12/30/26 07:17:47:909", date and time, in the second.
    EXPECT_EQ(call.stamp + " | " + call.record, line.substr(6));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimelineCallRecord, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<CallCase>& param) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name and wants each name once in the suite, which a new
                             // row of the table has to respect.
                             return std::string(param.param.name);
                         });

// A line that starts as a call or summary record and then departs from the form. The reason is
// compared as a whole, so a change to the wording of a message has to be made here as well.
struct MalformedCase {
    const char* name;
    std::string line;
    std::string reason; // the whole reason: the column and what was expected
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

// A valid call up to its text, 62 characters, so it fills columns 36 to 97 and a tail appended to
// it starts at column 98. With kTail's 50 characters the record ends at column 147, which is why
// TrailingWords is reported at column 148.
const std::string kGood = "ReadCounterValue(systemId=5, counter=1) = 0; module; text null";

// Columns count from 1 (the prefix takes 21, "RovikIF: call " 14): each is where the
// record first differs from the form the library writes.
const std::vector<MalformedCase> kMalformed = {
    {"CutShort", CallRecord(kGood, "; process 4242 thread 4243; at 1234567 us; 12."),
     "column 144: expected the fraction of the duration in microseconds, but the record ends"},
    {"CutBeforeDuration", CallRecord(kGood, "; process 4242 thread 4243; at 1234567 us"),
     "column 136: expected \" us; \""},
    {"NoSystemId", CallRecord("RovikPreRun(unit=1) = 0; module; text null", kTail),
     "column 54: the call has no systemId argument"},
    {"SystemIdNotAnInteger", CallRecord("RovikPreRun(systemId=0x10) = 0; module; text null", kTail),
     "column 57: expected the system id (an int), not 0x10"},
    {"SystemIdOutOfRange",
     CallRecord("RovikPreRun(systemId=2147483648) = 0; module; text null", kTail),
     "column 57: expected the system id (an int), not 2147483648"},
    {"NoArguments", CallRecord("RovikPreRun() = 0; module; text null", kTail),
     "column 48: the call has no systemId argument"},
    {"BadArgumentValue", CallRecord("RovikPreRun(systemId=1, flag=maybe) = 0; module", kTail),
     "column 65: expected a number, true, false, null, a pointer or a text, not \"maybe\""},
    {"ResultNotANumber", CallRecord("RovikPreRun(systemId=1) = x; module; text null", kTail),
     "column 62: expected the result"},
    {"UnknownAnswer", CallRecord("RovikPreRun(systemId=1) = 0; modules; text null", kTail),
     "column 71: expected \"; text \""},
    {"OtherAnswer", CallRecord("RovikPreRun(systemId=1) = 0; loaded; text null", kTail),
     "column 65: expected module, not loaded or missing NAME"},
    {"MissingWithoutName", CallRecord("RovikPreRun(systemId=1) = 0; missing ; text null", kTail),
     "column 73: expected the missing entry point's name"},
    {"UnknownText", CallRecord("RovikPreRun(systemId=1) = 0; module; text none", kTail),
     "column 78: expected null, RovikIF message, release text or a text in quotes"},
    {"UnclosedQuote", CallRecord("RovikPreRun(systemId=1) = 0; module; text \"open", kTail),
     "column 133: expected the closing quote of the text at column 78, but the record ends"},
    {"BadEscape", CallRecord("RovikPreRun(systemId=1) = 0; module; text \"a\\qb\"", kTail),
     "column 81: expected \\\", \\\\ or \\xNN"},
    {"ShortHexEscape", CallRecord("RovikPreRun(systemId=1) = 0; module; text \"\\x4\"", kTail),
     "column 80: expected \\\", \\\\ or \\xNN"},
    {"ProcessOutOfRange", CallRecord(kGood, "; process 4294967296 thread 1; at 0 us; 1.0 us"),
     "column 108: the process id 4294967296 is out of range"},
    {"NegativeThread", CallRecord(kGood, "; process 1 thread -1; at 0 us; 1.0 us"),
     "column 117: expected the thread id"},
    {"NegativeDuration", CallRecord(kGood, "; process 1 thread 1; at 0 us; -1.0 us"),
     "column 129: expected the duration in microseconds"},
    // Times that cannot be true: beyond 2^53 microseconds (285 years) either way.
    {"StartBeyond2To53", CallRecord(kGood, "; process 1 thread 1; at 9007199254740993 us; 1.0 us"),
     "column 123: the start in microseconds 9007199254740993 is out of range "
     "(-9007199254740992 to 9007199254740992)"},
    {"StartAtTheLowestInt64",
     CallRecord(kGood, "; process 1 thread 1; at -9223372036854775808 us; 1.0 us"),
     "column 123: the start in microseconds -9223372036854775808 is out of range "
     "(-9007199254740992 to 9007199254740992)"},
    {"StartBeyondInt64",
     CallRecord(kGood, "; process 1 thread 1; at 99999999999999999999 us; 1.0 us"),
     "column 123: the start in microseconds 99999999999999999999 is out of range "
     "(-9007199254740992 to 9007199254740992)"},
    {"DurationBeyond2To53",
     CallRecord(kGood, "; process 1 thread 1; at 0 us; 9007199254740994.0 us"),
     "column 129: the duration in microseconds 9007199254740994.0 is out of range (0 to "
     "9007199254740992)"},
    // 309 digits, near the largest double; quoted as far as 120 characters.
    {"DurationNearTheLargestDouble",
     CallRecord(kGood, "; process 1 thread 1; at 0 us; 1" + std::string(308, '0') + ".0 us"),
     "column 129: the duration in microseconds 1" + std::string(119, '0') +
         "\xE2\x80\xA6 is out of range (0 to 9007199254740992)"},
    // Past the largest double: not finite.
    {"DurationBeyondTheLargestDouble",
     CallRecord(kGood, "; process 1 thread 1; at 0 us; 1" + std::string(400, '0') + " us"),
     "column 129: the duration in microseconds 1" + std::string(119, '0') +
         "\xE2\x80\xA6 is out of range (0 to 9007199254740992)"},
    // Each argument once: a second systemId would leave the lane in doubt.
    {"SystemIdTwice",
     CallRecord("RovikPreRun(systemId=1, systemId=2) = 0; module; text null", kTail),
     "column 60: systemId is given twice"},
    {"ArgumentTwice",
     CallRecord("RovikPreRun(systemId=1, unit=1, unit=1) = 0; module; text null", kTail),
     "column 68: unit is given twice"},
    // A megabyte's word quoted as far as 120 characters.
    {"LongWordQuotedShort",
     CallRecord("RovikPreRun(systemId=1, flag=" + std::string(1 << 20, 'y') +
                    ") = 0; module; text null",
                kTail),
     "column 65: expected a number, true, false, null, a pointer or a text, not \"" +
         std::string(120, 'y') + "\xE2\x80\xA6\""},
    {"LongSystemIdQuotedShort",
     CallRecord("RovikPreRun(systemId=" + std::string(1000, '7') + ") = 0; module; text null",
                kTail),
     "column 57: expected the system id (an int), not " + std::string(120, '7') + "\xE2\x80\xA6"},
    {"TrailingWords", CallRecord(kGood, kTail + " more"),
     "column 148: expected the end of the record"},
    {"NotPrintable", CallRecord("RovikPreRun(systemId=1) = 0; module; text \"\xc3\xa9\"", kTail),
     "column 79: a byte that is not printable ASCII (\\xC3)"},
    {"SummaryCut", kPrefix + "RovikIF: calls of system 5: ReadCounterValue 1234 calls, 3 with",
     "column 80: expected \" with an error text, median \""},
    {"SummaryBadCount",
     kPrefix + "RovikIF: calls of system 5: ReadCounterValue many calls, 3 with an error text, "
               "median 8 us, 99th percentile 40 us, max 120 us",
     "column 67: expected the number of calls"},
};

class TimelineMalformedRecord : public testing::TestWithParam<MalformedCase> {};

// A malformed line must give both the kind and the exact reason. The kind is only expected, not
// asserted, so that a line read as something else still shows what reason it came with.
TEST_P(TimelineMalformedRecord, IsReportedWithItsColumn) {
    const MalformedCase& c = GetParam();
    Call call;
    Summary summary;
    std::string reason;
    EXPECT_EQ(rovik::timeline::ReadLine(c.line, call, summary, reason), LineKind::kMalformed);
    // Take UnclosedQuote: the operation starts at column 36, its argument list closes at 58, and
    // the quote opens at 78. The missing quote makes the whole of kTail part of the text, so the
    // end is met at column 133, and the message names both columns.
    EXPECT_EQ(reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimelineMalformedRecord, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<MalformedCase>& param) {
                             return std::string(param.param.name);
                         });

// Lines to be passed over in silence. The kind matters because ReadLog lists malformed lines with
// their numbers, while a log also holds lines of the loader and the logger that are no damage.
struct OtherCase {
    const char* name;
    std::string line;
};

void PrintTo(const OtherCase& c, std::ostream* out) {
    *out << c.name;
}

// Lines that are no call records, however close.
const std::vector<OtherCase> kOthers = {
    {"Empty", ""},
    {"Loader", "M     12:36:47:484 | uDll:  request to load \"/x/rovik_sim.dll\" in mode -1"},
    {"CreationPassed", "M     12:36:47:484 | RovikIF: CreateSystem() is passed"},
    {"ReleaseEntry", "    E 12:36:47:484 | RovikIF: ReleaseSystem()"},
    {"RovikEcho", "> ReadCounterValue counter=cycles"},
    {"NoPrefix", "RovikIF: call RovikPreRun(systemId=1) = 0; module; text null" + kTail},
    {"OtherCategoryLetter",
     "X     12:36:47:484 | RovikIF: call RovikPreRun(systemId=1) = 0; module; text null" + kTail},
    {"BadTime",
     "M     12:36:47 | RovikIF: call RovikPreRun(systemId=1) = 0; module; text null" + kTail},
    {"CallInsideAnotherRecord",
     kPrefix + "uDll:  RovikIF: call RovikPreRun(systemId=1) = 0; module; text null" + kTail},
};

class TimelineOtherLine : public testing::TestWithParam<OtherCase> {};

// Only the kind is checked. What separates these from the malformed lines is how they begin: a
// valid prefix directly followed by the words that open a call or a summary. A wrong category
// letter, a time without milliseconds, or "uDll:  " ahead of those words makes the line one to
// skip.
TEST_P(TimelineOtherLine, IsNoRecord) {
    Call call;
    Summary summary;
    std::string reason;
    EXPECT_EQ(rovik::timeline::ReadLine(GetParam().line, call, summary, reason), LineKind::kOther);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimelineOtherLine, testing::ValuesIn(kOthers),
                         [](const testing::TestParamInfo<OtherCase>& param) {
                             return std::string(param.param.name);
                         });

// The summary is read by the same function as a call, with a negative system id, a percentile with
// a fraction, and a carriage return at the end. Its numbers differ from one another, so two fields
// exchanged by mistake would show.
TEST(TimelineSummaryRecord, ReadsEveryField) {
    Call call;
    Summary summary;
    std::string reason;
    ASSERT_EQ(rovik::timeline::ReadLine(
                  kPrefix + "RovikIF: calls of system -5: ReadCounterValue 1234 calls, 3 with an "
                            "error text, median 8 us, 99th percentile 40.5 us, max 120 us\r",
                  call, summary, reason),
              LineKind::kSummary)
        << reason;
    EXPECT_EQ(summary.system, -5);
    EXPECT_EQ(summary.exportName, "ReadCounterValue");
    EXPECT_EQ(summary.calls, 1234u);
    EXPECT_EQ(summary.withText, 3u);
    EXPECT_DOUBLE_EQ(summary.median, 8);
    EXPECT_DOUBLE_EQ(summary.percentile99, 40.5);
    EXPECT_DOUBLE_EQ(summary.max, 120);
    // The record starts after the prefix, as a call's does, and its last character is the "s" of
    // "us", which shows that the carriage return was cut off.
    EXPECT_EQ(summary.record.rfind("RovikIF: calls of system -5: ", 0), 0u);
    EXPECT_EQ(summary.record.back(), 's');
}

// A whole call record in which only the parts that matter to a test vary. The thread gets the
// process's number. Duration and text go in as given: the duration as a string so that its digits
// are the test's choice, and a quoted text with its quotes already around it.
std::string Record(const std::string& call, std::uint32_t process, std::int64_t at,
                   const std::string& duration, const std::string& text = "null") {
    return CallRecord(call, "; module; text " + text + "; process " + std::to_string(process) +
                                " thread " + std::to_string(process) + "; at " +
                                std::to_string(at) + " us; " + duration + " us");
}

// A summary names a system but no process. System ids repeat between processes, so which process
// it belongs to has to be worked out from the calls before it, and that is what TimelineLog
// checks.
std::string SummaryRecord(int system, const std::string& name) {
    return kPrefix + "RovikIF: calls of system " + std::to_string(system) + ": " + name +
           " 1 calls, 0 with an error text, median 1 us, 99th percentile 1 us, max 1 us";
}

// Twelve lines from two processes that each have a system 1. Calls, summaries and malformed lines
// go to lists of their own, but share one numbering that also counts the logger's line, which
// lands in none of them.
TEST(TimelineLog, NumbersLinesAndTiesSummariesToTheReleasingProcess) {
    const std::string text = "M     12:36:47:484 | Logger : trace user settings directory\n" +
                             Record("CreateSystem(systemId=1) = 0", 100, 0, "5.0") + "\r\n" +
                             Record("CreateSystem(systemId=1) = 0", 200, 0, "5.0") + "\n" +
                             Record("RovikPreRun(systemId=1) = 0", 100, 9, "1.0") + "\n" +
                             Record("ReleaseSystem(systemId=1) = 1", 200, 20, "1.0") + "\n" +
                             Record("RovikPreRun(systemId=1) = 0", 100, 30, "1.0") + "\n" +
                             SummaryRecord(1, "CreateSystem") + "\n" +
                             CallRecord("RovikPreRun(systemId=1) = 0", "; module") + "\n" +
                             SummaryRecord(4, "CreateSystem") + "\n" +
                             Record("ReleaseSystem(systemId=1) = 1", 100, 40, "1.0") + "\n" +
                             SummaryRecord(1, "ReleaseSystem") + "\n" +
                             Record("RovikPreRun(systemId=2) = 0", 100, 50, "1.0");
    const rovik::timeline::Log log = rovik::timeline::ReadLog(text);
    ASSERT_EQ(log.calls.size(), 7u);
    const std::vector<std::uint64_t> lines = {2, 3, 4, 5, 6, 10, 12};
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(log.calls[i].line, lines[i]);
    EXPECT_EQ(log.calls[0].record.back(), 's'); // the carriage return is no part of it
    ASSERT_EQ(log.summaries.size(), 3u);
    // After process 200 released system 1 (though process 100 called it since).
    EXPECT_EQ(log.summaries[0].line, 7u);
    EXPECT_TRUE(log.summaries[0].processKnown);
    EXPECT_EQ(log.summaries[0].process, 200u);
    // No call of system 4 at all.
    EXPECT_FALSE(log.summaries[1].processKnown);
    EXPECT_EQ(log.summaries[2].process, 100u);
    ASSERT_EQ(log.malformed.size(), 1u);
    EXPECT_EQ(log.malformed[0].line, 8u);
    EXPECT_EQ(log.malformed[0].reason, "column 71: expected \"; text \", but the record ends");
}

// A log can stop in the middle of a record. The remainder, "RovikIF: call Rov" without a line
// break, must be reported and not dropped, and the call before it must be kept.
TEST(TimelineLog, ReadsACutLastLineAsMalformed) {
    const rovik::timeline::Log log = rovik::timeline::ReadLog(
        Record("RovikPreRun(systemId=1) = 0", 1, 0, "1.0") + "\n" + kPrefix + "RovikIF: call Rov");
    EXPECT_EQ(log.calls.size(), 1u);
    ASSERT_EQ(log.malformed.size(), 1u);
    EXPECT_EQ(log.malformed[0].line, 2u);
}

// Lanes by process (in the order met) and system (by id); calls that overlap in a lane go
// to rows of their own, calls that only seem to overlap by the records' rounding do not.
TEST(TimelineLanes, StackOverlappingCallsOnly) {
    // The fifth record starts at 29 but stands after the one that starts at 30, so the log's order
    // is not the order of the starts, and rows given out in log order would come out differently.
    const std::string text =
        Record("RovikPreRun(systemId=2) = 0", 300, 10, "100.0") + "\n" + // row 0
        Record("RovikPreRun(systemId=2) = 0", 300, 20, "5.0") + "\n" +   // row 1
        Record("RovikPreRun(systemId=2) = 0", 300, 26, "5.0") + "\n" +   // row 1
        Record("RovikPreRun(systemId=2) = 0", 300, 30, "1.0") + "\n" +   // row 1, rounding
        Record("RovikPreRun(systemId=2) = 0", 300, 29, "1.0") + "\n" +   // row 2
        Record("RovikPreRun(systemId=1) = 0", 300, -4, "1.0") + "\n" +   // row 0
        Record("RovikPreRun(systemId=1) = 0", 100, 0, "7.5") + "\n" +    // process 100
        Record("RovikPreRun(systemId=2) = 0", 300, 111, "1.0") + "\n";   // row 0 again
    const rovik::timeline::Log log = rovik::timeline::ReadLog(text);
    const auto processes = rovik::timeline::ArrangeLanes(log);
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(processes[0].process, 300u);
    EXPECT_EQ(processes[0].start, -4);
    // The process ends with its latest end, 111 + 1, from another call than its longest one, which
    // ends at 110. The start comes from system 1's call at -4, so both bounds span the lanes.
    EXPECT_DOUBLE_EQ(processes[0].end, 112);
    ASSERT_EQ(processes[0].lanes.size(), 2u);
    EXPECT_EQ(processes[0].lanes[0].system, 1);
    EXPECT_EQ(processes[0].lanes[0].rowCount, 1);
    const rovik::timeline::Lane& lane = processes[0].lanes[1];
    EXPECT_EQ(lane.system, 2);
    EXPECT_EQ(lane.rowCount, 3);
    // By start: 10, 20, 26, 29, 30, 111.
    EXPECT_EQ(lane.calls, (std::vector<std::size_t>{0, 1, 2, 4, 3, 7}));
    // Row 0 is taken until 110. The call at 26 finds row 1 ended at 25 and extends it to 31. At 29
    // row 1 is still busy, so row 2 opens; at 30 the overlap with 31 is within the rounding and
    // row 1 is used again. At 111 row 0 is free, and the lowest free row wins.
    EXPECT_EQ(lane.rows, (std::vector<int>{0, 1, 1, 2, 1, 0}));
    EXPECT_EQ(processes[1].process, 100u);
    EXPECT_EQ(processes[1].start, 0);
    EXPECT_DOUBLE_EQ(processes[1].end, 7.5);
}

// A log of one lane's calls, made directly: each start and duration.
rovik::timeline::Log LaneOf(const std::vector<std::pair<std::int64_t, double>>& calls) {
    // Skips the text form, so that times can be given which the reader would refuse or which would
    // be slow to write out and parse. One process and one system for the lot make it a single
    // lane.
    rovik::timeline::Log log;
    for (const auto& [at, duration] : calls) {
        Call call;
        // Numbered from 1 as a file's lines are; the size is read before the call is added.
        call.line = log.calls.size() + 1;
        call.exportName = "RovikPreRun";
        call.system = 1;
        call.process = 7;
        call.at = at;
        call.duration = duration;
        log.calls.push_back(call);
    }
    return log;
}

// The rows as the first arrangement made them, a call to the lowest row whose last end (less
// the records' rounding) is not past its start, found by looking at each row in turn.
std::vector<int> RowsOneByOne(const rovik::timeline::Log& log,
                              const std::vector<std::size_t>& calls) {
    // The end of the last call in each row, indexed by row. The search looks at rows from 0
    // upwards for each call, so its cost is calls times rows: fine for thousands, far too slow for
    // the lane of 250,002 calls below, which is checked by formula.
    std::vector<double> rowEnds;
    std::vector<int> rows;
    for (const std::size_t index : calls) {
        const double start = static_cast<double>(log.calls[index].at);
        std::size_t row = 0;
        // A row is free when its end less 1.1 us is not past the start. With an end of 31, a start
        // of 30 fits because 29.9 is not greater, while a start of 29 does not. ArrangeLanes has
        // to use the same allowance for the rows to agree.
        while (row < rowEnds.size() && rowEnds[row] - 1.1 > start)
            ++row;
        // A new row begins with the call's own start as its end, so that the maximum taken next
        // comes to start plus duration, also for a negative start, where beginning with 0 would be
        // wrong.
        if (row == rowEnds.size())
            rowEnds.push_back(start);
        // The maximum keeps a row's end from moving back. A call of no duration at 30 may enter a
        // row that ends at 31; writing 30 there would let a later call in too early.
        rowEnds[row] = std::max(rowEnds[row], start + log.calls[index].duration);
        rows.push_back(static_cast<int>(row));
    }
    return rows;
}

// Many threads' calls, starts and durations from a fixed sequence (the same on every run),
// with ties, zero durations and overlaps within the rounding: the rows are those of the
// one-by-one arrangement.
TEST(TimelineLanes, ArrangeAsRowByRow) {
    std::vector<std::pair<std::int64_t, double>> calls;
    std::uint64_t state = 12345;
    const auto next = [&state](std::uint64_t bound) {
        // A linear congruential step. The arithmetic is unsigned, so it wraps at 2^64 by
        // definition and gives the same numbers on each platform.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The upper 31 bits are used because the low bits of such a generator repeat after short
        // periods, which would show in a remainder by 8.
        return (state >> 33) % bound;
    };
    // Starts lie in 0 to 19999 and durations in 0 to 39.9 us, about one in eight multiplied by 50,
    // so up to 1995 us. Those long calls hold low rows while many short ones come and go above
    // them.
    for (int i = 0; i < 5000; ++i)
        calls.emplace_back(static_cast<std::int64_t>(next(20000)),
                           static_cast<double>(next(400)) / 10.0 * (next(8) == 0 ? 50 : 1));
    const rovik::timeline::Log log = LaneOf(calls);
    const auto processes = rovik::timeline::ArrangeLanes(log);
    ASSERT_EQ(processes.size(), 1u);
    ASSERT_EQ(processes[0].lanes.size(), 1u);
    const rovik::timeline::Lane& lane = processes[0].lanes[0];
    ASSERT_EQ(lane.calls.size(), calls.size());
    // Only the starts are compared, so the order of calls with equal starts is left open here.
    EXPECT_TRUE(
        std::is_sorted(lane.calls.begin(), lane.calls.end(), [&](std::size_t a, std::size_t b) {
            return log.calls[a].at < log.calls[b].at;
        }));
    // The expected rows are worked out from the lane's own order of calls, not from a separate
    // sort. Calls with equal starts may therefore stand in either order without a false failure.
    const std::vector<int> expected = RowsOneByOne(log, lane.calls);
    EXPECT_EQ(lane.rows, expected);
    // Rows count from 0, so the number of rows is the highest one plus 1. The lane is known to
    // hold calls by now, so there is a maximum to take.
    EXPECT_EQ(lane.rowCount, *std::max_element(expected.begin(), expected.end()) + 1);
}

// A quarter of a million calls in one lane: the first half each overlapping all before it, a
// row each; then, all rows free again, calls that each end before the next starts, all in
// row 0; then two that overlap, in rows 0 and 1.
TEST(TimelineLanes, ArrangeAQuarterOfAMillionCalls) {
    // The size of each half. The first half starts at 0 to 124999 and lasts 250000 each, so the
    // last ends at 374999 and the second half can begin at 375000 with no row taken. A search
    // through the rows call by call would need billions of steps in the first half.
    constexpr std::int64_t kOverlapping = 125000;
    std::vector<std::pair<std::int64_t, double>> calls;
    for (std::int64_t i = 0; i < kOverlapping; ++i)
        calls.emplace_back(i, static_cast<double>(2 * kOverlapping));
    for (std::int64_t i = 0; i < kOverlapping; ++i)
        calls.emplace_back(3 * kOverlapping + 2 * i, 0.5);
    calls.emplace_back(6 * kOverlapping, 10.0);
    calls.emplace_back(6 * kOverlapping + 5, 10.0);
    // The log is a temporary that is gone after this statement. That is fine for the checks below,
    // which use only the lane's indices and rows and never go back to the calls.
    const auto processes = rovik::timeline::ArrangeLanes(LaneOf(calls));
    const rovik::timeline::Lane& lane = processes.at(0).lanes.at(0);
    ASSERT_EQ(lane.rows.size(), calls.size());
    EXPECT_EQ(lane.rowCount, kOverlapping);
    // Mistakes are counted and compared once, since an expectation per call could print a quarter
    // of a million failures.
    std::size_t misplaced = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // In the first half the row equals the index. After that the row is 0 for all but the last
        // call, which starts at 750005 while the one before it lasts until 750010, well beyond the
        // rounding, and so needs row 1.
        const int expected = i < kOverlapping ? static_cast<int>(i) : i + 1 < calls.size() ? 0 : 1;
        misplaced += lane.calls[i] == i && lane.rows[i] == expected ? 0 : 1;
    }
    EXPECT_EQ(misplaced, 0u);
}

TEST(TimelineTraceEvents, AreCompleteEventsWithTheRecordsFields) {
    // The argument and the text both hold escapes, and the two are treated differently in the
    // events: an argument stays as the record spells it, while the text is decoded.
    const rovik::timeline::Log log = rovik::timeline::ReadLog(
        CallRecord("GetDPMask(systemId=5, data=null, path=\"a\\\\b \\\"c\\\"\") = -2",
                   "; missing GetDPMask; text \"bad\\x0A\"; process 4242 thread 4243; at "
                   "-3 us; 12.4 us") +
        "\n" + Record("RovikPreRun(systemId=1) = 0", 4242, 20, "0.5") + "\n");
    // The whole output is compared, so the order of events and fields is fixed too. The system
    // takes the place of the thread in "tid", which gives a row per system in the viewer, and the
    // real thread moves to the arguments. Systems are named in the order met, 5 before 1, and the
    // sort index puts them by id. The start of -3 is passed on without a shift.
    EXPECT_EQ(
        rovik::timeline::WriteTraceEvents(log),
        "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n"
        "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":4242,\"tid\":0,\"args\":{\"name\":"
        "\"process 4242\"}},\n"
        "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":4242,\"tid\":5,\"args\":{\"name\":"
        "\"system 5\"}},\n"
        "{\"name\":\"thread_sort_index\",\"ph\":\"M\",\"pid\":4242,\"tid\":5,\"args\":{\"sort_"
        "index\":5}},\n"
        "{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":4242,\"tid\":1,\"args\":{\"name\":"
        "\"system 1\"}},\n"
        "{\"name\":\"thread_sort_index\",\"ph\":\"M\",\"pid\":4242,\"tid\":1,\"args\":{\"sort_"
        "index\":1}},\n"
        "{\"name\":\"GetDPMask\",\"cat\":\"call\",\"ph\":\"X\",\"ts\":-3,\"dur\":12.4,\"pid\":"
        "4242,\"tid\":5,\"args\":{\"arguments\":{\"systemId\":\"5\",\"data\":\"null\",\"path\":"
        "\"\\\"a\\\\\\\\b \\\\\\\"c\\\\\\\"\\\"\"},\"result\":-2,\"answered\":\"missing "
        "GetDPMask\",\"text\":\"bad\\n\",\"with error text\":true,\"thread\":4243,"
        "\"time\":\"12:36:47:484\",\"log line\":1}},\n"
        "{\"name\":\"RovikPreRun\",\"cat\":\"call\",\"ph\":\"X\",\"ts\":20,\"dur\":0.5,\"pid\":"
        "4242,\"tid\":1,\"args\":{\"arguments\":{\"systemId\":\"1\"},\"result\":0,\"answered\":"
        "\"module\",\"text\":null,\"with error text\":false,\"thread\":4242,\"time\":\"12:"
        "36:47:484\",\"log line\":2}}\n"
        "]}\n");
}

// The text the trace events hold: the record's quotes and escapes undone; RovikIF's own
// texts by the names the record gives them.
TEST(TimelineTraceEvents, HoldTheTextItself) {
    // Decoded bytes are kept when they form valid UTF-8, as C3 A9 does. The byte FF cannot stand
    // alone in UTF-8, so it is written as the code point of the same number. The unquoted null
    // becomes JSON's null, which keeps it apart from the empty text in quotes.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"\"simulator: no such unit\"", "\"simulator: no such unit\""},
        {"\"a \\\"b\\\" c\\\\d\\x0D\\xff\"", "\"a \\\"b\\\" c\\\\d\\r\\u00ff\""},
        {"\"\\x00\\x7F\\xC3\\xA9\"", "\"\\u0000\\u007f\xC3\xA9\""},
        {"\"\"", "\"\""},
        {"RovikIF message", "\"RovikIF message\""},
        {"release text", "\"release text\""},
        {"null", "null"},
    };
    for (const auto& [text, json] : texts) {
        const rovik::timeline::Log log =
            rovik::timeline::ReadLog(Record("RovikPreRun(systemId=1) = 0", 1, 0, "1.0", text));
        ASSERT_EQ(log.calls.size(), 1u) << text;
        const std::string events = rovik::timeline::WriteTraceEvents(log);
        // The search includes the keys on both sides, so the value has to match from its first to
        // its last character, not just somewhere within a longer text.
        EXPECT_NE(events.find(",\"text\":" + json + ",\"with error text\":"), std::string::npos)
            << text << "\n"
            << events;
    }
}

// The search resumes one character after each match, so overlapping matches count: "aa" is found
// twice in "aaa". The part must not be empty.
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The text of one of the page's columns, as the page holds it.
std::string ColumnText(const std::string& page, const std::string& name) {
    // Looks for the name only after the columns begin, as words like "text" or "line" can stand
    // earlier in the page. The value is read up to the next quote, which relies on the encoded
    // columns holding no quote of their own.
    const std::size_t columns = page.find("\"columns\":{");
    const std::string key = "\"" + name + "\":\"";
    const std::size_t at = page.find(key, columns);
    // A missing column gives "?", so a test fails on its comparison instead of throwing from
    // substr at a position that does not exist.
    if (columns == std::string::npos || at == std::string::npos)
        return "?";
    const std::size_t from = at + key.size();
    return page.substr(from, page.find('"', from) - from);
}

// Undoes the zigzag mapping, by which small numbers of either sign stay short: 0, 1, 2, 3 stand
// for 0, -1, 1, -2. For 5 the shift gives 2 and the low bit gives -1, all bits set, and 2 xor -1
// is -3.
std::int64_t Unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

using rovik::timeline::DecodeColumn;
using Numbers = std::vector<std::uint64_t>;

// The page draws from columns, a row per call, lane after lane: each call's start since its
// process's first, its duration in tenths, its operation, row and the tables' entries of its
// answer, thread, arguments, text and time, its result and its log line. The texts are held
// as the record writes them, and nothing in them can end the page's script.
TEST(TimelinePage, HoldsEveryCallInColumnsAndNothingFromOutside) {
    const rovik::timeline::Log log = rovik::timeline::ReadLog(
        Record("CreateSystem(systemId=1) = 0", 7, 0, "100.0") + "\n" +
        Record("ProgramRovik(systemId=1, job=\"</script><b>\") = -3", 7, 100, "50.0",
               "\"<b>&'\\\"\"") +
        "\n" + Record("RovikPreRun(systemId=2) = 0", 7, 150, "0.0", "RovikIF message") + "\n" +
        Record("RovikPreRun(systemId=1) = 0", 7, 120, "0.4") + "\n" +
        SummaryRecord(1, "CreateSystem") + "\n");
    ASSERT_EQ(log.calls.size(), 4u);
    // The session holds the address of the log, not a copy, so the log has to outlive the call.
    const rovik::timeline::PageColumns columns =
        rovik::timeline::MakeColumns({rovik::timeline::Session{&log, "log.txt"}});
    ASSERT_EQ(columns.lanes.size(), 2u);
    EXPECT_EQ(columns.lanes[0].system, 1);
    EXPECT_EQ(columns.lanes[0].first, 0u);
    EXPECT_EQ(columns.lanes[0].count, 3u);
    // Counts calls with any text: the quoted one in this lane, and RovikIF's own message in the
    // other.
    EXPECT_EQ(columns.lanes[0].withText, 1u);
    EXPECT_EQ(columns.lanes[1].system, 2);
    EXPECT_EQ(columns.lanes[1].first, 3u);
    EXPECT_EQ(columns.lanes[1].withText, 1u);
    // By start within each lane: lines 1, 2, 4 on system 1, then line 3.
    EXPECT_EQ(columns.line, (Numbers{1, 2, 4, 3}));
    // Counted from the start of the process, not of the lane, so system 2's only call has 150 and
    // not 0.
    EXPECT_EQ(columns.start, (Numbers{0, 100, 120, 150}));
    // Tenths of a microsecond as whole numbers, the precision the records are written with: 100.0
    // becomes 1000 and 0.4 becomes 4.
    EXPECT_EQ(columns.duration, (Numbers{1000, 500, 4, 0}));
    EXPECT_EQ(columns.operations,
              (std::vector<std::string>{"CreateSystem", "ProgramRovik", "RovikPreRun"}));
    EXPECT_EQ(columns.operation, (std::vector<std::uint32_t>{0, 1, 2, 2}));
    // The call at 120 starts while the one from 100 to 150 is running, hence row 1. The call at
    // 100 starts just as the first ends and stays in row 0, and rows begin again from 0 in the
    // next lane.
    EXPECT_EQ(columns.row, (std::vector<std::uint32_t>{0, 0, 1, 0}));
    // Repeated strings are held once and the calls refer to them by index, so the two calls
    // without a text share entry 0. The entries come in the order the lanes first use them, which
    // is why RovikIF's message is last although it stands third in the log.
    EXPECT_EQ(columns.texts,
              (std::vector<std::string>{"null", "\"<b>&'\\\"\"", "RovikIF message"}));
    EXPECT_EQ(columns.text, (std::vector<std::uint32_t>{0, 1, 0, 2}));
    EXPECT_EQ(
        columns.argumentLists,
        (std::vector<std::string>{"systemId=1", "systemId=1, job=\"</script><b>\"", "systemId=2"}));
    EXPECT_EQ(columns.arguments, (std::vector<std::uint32_t>{0, 1, 0, 2}));
    EXPECT_EQ(columns.result, (std::vector<std::int64_t>{0, -3, 0, 0}));
    EXPECT_EQ(columns.answered, (std::vector<std::string>{"module"}));
    EXPECT_EQ(columns.threads, (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(columns.stamps, (std::vector<std::string>{"12:36:47:484"}));

    const std::string page = rovik::timeline::WriteHtml(log, "log<1>.txt");
    EXPECT_EQ(Occurrences(page, "<div class=\"lane\""), 2u);
    EXPECT_EQ(Occurrences(page, "data-system=\"1\" data-session=\"0\" data-calls=\"3\" "
                                "data-with-text=\"1\""),
              1u);
    EXPECT_EQ(Occurrences(page, "data-system=\"2\" data-session=\"0\" data-calls=\"1\" "
                                "data-with-text=\"1\""),
              1u);
    // The starts from the call before in the lane; results, times and lines zigzag encoded
    // from the one before.
    EXPECT_EQ(DecodeColumn(ColumnText(page, "start")), (Numbers{0, 100, 20, 150}));
    EXPECT_EQ(DecodeColumn(ColumnText(page, "duration")), (Numbers{1000, 500, 4, 0}));
    EXPECT_EQ(DecodeColumn(ColumnText(page, "operation")), (Numbers{0, 1, 2, 2}));
    EXPECT_EQ(DecodeColumn(ColumnText(page, "row")), (Numbers{0, 0, 1, 0}));
    EXPECT_EQ(DecodeColumn(ColumnText(page, "text")), (Numbers{0, 1, 0, 2}));
    EXPECT_EQ(DecodeColumn(ColumnText(page, "arguments")), (Numbers{0, 1, 0, 2}));
    std::vector<std::int64_t> results, lines;
    for (const std::uint64_t value : DecodeColumn(ColumnText(page, "result")))
        results.push_back(Unzigzag(value));
    for (const std::uint64_t value : DecodeColumn(ColumnText(page, "line")))
        lines.push_back(Unzigzag(value));
    // Each result is the call's own value, so -3 is followed by 0. The lines are differences that
    // run on from one lane to the next: 1, +1, +2, -1 give back 1, 2, 4, 3, and the step back is
    // why they need a sign.
    EXPECT_EQ(results, (std::vector<std::int64_t>{0, -3, 0, 0}));
    EXPECT_EQ(lines, (std::vector<std::int64_t>{1, 1, 2, -1}));
    EXPECT_EQ(DecodeColumn(ColumnText(page, "stamp")), (Numbers{0, 0, 0, 0}));

    EXPECT_NE(page.find("<title>RovikIF calls: log&lt;1&gt;.txt</title>"), std::string::npos);
    // Only the "<" is written as a JSON escape; ">", "&" and the apostrophe stay as they are.
    // Without a "<" no text can form a closing tag, and JSON.parse still returns the original
    // character.
    EXPECT_NE(page.find("\"\\\"\\u003cb>&'\\\\\\\"\\\"\""), std::string::npos);
    // Cuts out the data block from its opening tag to the first closing tag after it, which is
    // where a browser would end it too. The assertion keeps a missing block from turning into a
    // search from the wrong place.
    const std::size_t data = page.find("<script type=\"application/json\" id=\"timeline-data\">");
    ASSERT_NE(data, std::string::npos);
    const std::size_t dataEnd = page.find("</script>", data);
    EXPECT_EQ(page.substr(data, dataEnd - data).find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("</script><b>"), std::string::npos);
    // One row for the one summary record in the log.
    EXPECT_EQ(Occurrences(page, "<tr data-line="), 1u);
    EXPECT_NE(page.find("<canvas id=\"timeline\""), std::string::npos);
    // The page has to work from a single file with no network, so nothing that could fetch
    // something else may appear in it. The search covers the whole page, its script and styles
    // included.
    for (const char* outside : {"http:", "https:", "src=", "href=", "@import", "url("})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

// The numbers of a column read back as written, at every length LEB128 gives them.
TEST(TimelinePage, ColumnsReadBackWhateverTheirSize) {
    // In tenths the durations are 0, 1, 127, 128, 16383, 16384 and two large values. LEB128 puts 7
    // bits in a byte, so 127 is the last number of one byte and 16383 the last of two; the
    // largest, ten times 2^53, takes nine bytes.
    rovik::timeline::Log log;
    const std::vector<double> durations = {0,      0.1,    12.7,         12.8,
                                           1638.3, 1638.4, 3600000000.5, 9007199254740992.0};
    for (const double duration : durations) {
        Call call;
        call.line = log.calls.size() + 1;
        call.exportName = "RovikPreRun";
        call.system = 1;
        call.process = 7;
        // Starts 0, 1, 2 and so on keep the lane in the order of the log, so the column can be
        // compared with the durations as listed.
        call.at = static_cast<std::int64_t>(log.calls.size());
        call.duration = duration;
        log.calls.push_back(call);
    }
    const std::string page = rovik::timeline::WriteHtml(log, "log.txt");
    // Adding 0.5 before cutting off the fraction rounds to the nearest tenth. It is needed because
    // a product such as 1638.3 * 10 may come out just below the whole number and would otherwise
    // lose one.
    Numbers expected;
    for (const double duration : durations)
        expected.push_back(static_cast<std::uint64_t>(duration * 10 + 0.5));
    EXPECT_EQ(DecodeColumn(ColumnText(page, "duration")), expected);
}

// Calls at the ends of what the writers take, made directly (the reader refuses such times):
// each start is held from its process's first, each duration within the longest a column
// holds, and the page's numbers are numbers.
struct PageBoundsCase {
    const char* name;
    std::vector<std::pair<std::int64_t, double>> calls; // start and duration of each
    // Distances from the earliest start, unsigned: from the lowest to the highest 64-bit integer
    // is 2^64 - 1, which no signed type of that width can hold.
    Numbers starts;                                     // in the order of the lane
    // In tenths of a microsecond, after the cap at the longest duration.
    Numbers durations;
};

void PrintTo(const PageBoundsCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int64_t>::max();
// Ten times this is infinity as a double, so the conversion to tenths has to be bounded before the
// value becomes an integer; converting a double out of range is undefined behaviour.
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kLongest = rovik::timeline::kLongestDuration;
constexpr std::uint64_t kWhole = std::numeric_limits<std::uint64_t>::max();

// The two rows with starts at both ends expect the same columns whichever call is first in the
// log, as the lane is sorted by start. A duration that is not a number counts as 0, while an
// infinite one gets the longest.
const std::vector<PageBoundsCase> kPageBounds = {
    {"LargestDuration", {{0, kLargest}}, {0}, {kLongest}},
    {"LargestDurationAfterAShortCall", {{0, 1}, {10, kLargest}}, {0, 10}, {10, kLongest}},
    {"InfiniteDuration", {{0, kInfinity}}, {0}, {kLongest}},
    {"NotANumber", {{0, std::numeric_limits<double>::quiet_NaN()}}, {0}, {0}},
    {"StartsAtTheEndsOfInt64", {{kLowest, 1}, {kHighest, 1}}, {0, kWhole}, {10, 10}},
    {"StartsAtTheEndsOfInt64Reversed", {{kHighest, 1}, {kLowest, 1}}, {0, kWhole}, {10, 10}},
    {"OneCallAtTheLowestStart", {{kLowest, 0}}, {0}, {0}},
    {"OneCallAtTheHighestStart", {{kHighest, kLargest}}, {0}, {kLongest}},
};

class TimelinePageBounds : public testing::TestWithParam<PageBoundsCase> {};

// Checks the same values twice, in the columns and decoded from the page, so that a loss in
// encoding is told apart from one in making the columns.
TEST_P(TimelinePageBounds, HoldsEveryCallWithinItsLane) {
    const PageBoundsCase& c = GetParam();
    rovik::timeline::Log log;
    for (const auto& [at, duration] : c.calls) {
        Call call;
        call.line = log.calls.size() + 1;
        call.exportName = "RovikPreRun";
        call.system = 1;
        call.process = 7;
        call.at = at;
        call.duration = duration;
        log.calls.push_back(call);
    }
    const rovik::timeline::PageColumns columns =
        rovik::timeline::MakeColumns({rovik::timeline::Session{&log, "log.txt"}});
    EXPECT_EQ(columns.start, c.starts);
    EXPECT_EQ(columns.duration, c.durations);
    const std::string page = rovik::timeline::WriteHtml(log, "log.txt");
    // The page holds differences, so a running sum gives the starts back. One lane holds the
    // calls, so there is no place where the sum would have to begin again.
    Numbers starts = DecodeColumn(ColumnText(page, "start"));
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(DecodeColumn(ColumnText(page, "duration")), c.durations);
    // These are searched in the whole page, so a word such as "info" in its script or styles would
    // fail the test as well. The last one guards against a start written as negative zero.
    for (const char* wrong : {"nan", "inf", "\"processStart\":-0"})
        EXPECT_EQ(page.find(wrong), std::string::npos) << wrong;
}

INSTANTIATE_TEST_SUITE_P(Cases, TimelinePageBounds, testing::ValuesIn(kPageBounds),
                         [](const testing::TestParamInfo<PageBoundsCase>& param) {
                             return std::string(param.param.name);
                         });

// Every operation of the list in a family of its own words, each with a colour told apart
// from every other's; the operations of a family in its hue.
struct FamilyCase {
    const char* operation;
    rovik::timeline::Family family;
};

TEST(TimelineColours, ComeByFamilyAndShade) {
    using rovik::timeline::Family;
    // Several names share words across families, so the choice cannot rest on the first word:
    // ReleaseSystem and ReleaseRovik differ, and GetTimerRegIndex belongs to the timers although
    // it begins like the queries GetCurrentState and GetSystemModulePath.
    const std::vector<FamilyCase> cases = {
        {"CreateSystem", Family::kCreationAndRelease},
        {"CreateSystemFromPath", Family::kCreationAndRelease},
        {"ReleaseSystem", Family::kCreationAndRelease},
        {"ResetSystem", Family::kCreationAndRelease},
        {"RovikPreRun", Family::kCreationAndRelease},
        {"UpdateOnMemoryMapChange", Family::kCreationAndRelease},
        {"ProgramRovik", Family::kProgramming},
        {"ProgramRovikInDetectMode", Family::kProgramming},
        {"ReleaseRovik", Family::kProgramming},
        {"DisableAllRovik", Family::kProgramming},
        {"ReadCounterValue", Family::kCountersAndTimers},
        {"GetTimerRegIndex", Family::kCountersAndTimers},
        {"ConvertCounterValue", Family::kCountersAndTimers},
        {"GetCurrentState", Family::kQueries},
        {"GetSystemModulePath", Family::kQueries},
        {"HasPreciseBP", Family::kQueries},
        {"IsPreciseBP", Family::kQueries},
        {"CanAccessWhileRunning", Family::kQueries},
        {"BreakpointSizeIsRequired", Family::kQueries},
        {"ReserveEmuPin", Family::kPinsAndMacros},
        {"CreateMacro", Family::kPinsAndMacros},
        {"DSPHaltRefresh", Family::kOther},
    };
    for (const FamilyCase& c : cases)
        EXPECT_EQ(rovik::timeline::FamilyOf(c.operation), c.family) << c.operation;

    // Taken from the library's own list, so an operation added there is covered without a change
    // here and may fail the distance check if its family runs out of distinct shades.
    std::vector<std::string> operations(std::begin(rovikif::kOperationNames),
                                        std::end(rovikif::kOperationNames));
    std::sort(operations.begin(), operations.end());
    const std::vector<std::string> colours = rovik::timeline::OperationColours(operations);
    ASSERT_EQ(colours.size(), operations.size());
    // Splits a colour of the form #RRGGBB into its three numbers. The length is asserted before
    // each use on the outer loop's colour, as substr needs the full seven characters.
    const auto rgb = [](const std::string& colour) {
        return std::vector<int>{std::stoi(colour.substr(1, 2), nullptr, 16),
                                std::stoi(colour.substr(3, 2), nullptr, 16),
                                std::stoi(colour.substr(5, 2), nullptr, 16)};
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        ASSERT_EQ(colours[i].size(), 7u) << colours[i];
        const std::vector<int> a = rgb(colours[i]);
        // No operation red: red marks the failures. The hue of a colour that has one, in
        // degrees.
        const int high = std::max({a[0], a[1], a[2]}), low = std::min({a[0], a[1], a[2]});
        // Colours with less than 40 between the highest and lowest part are near grey and have no
        // hue to speak of. Red can only be near when the red part is the highest, so the others
        // are skipped.
        if (high - low > 40 && a[0] == high) {
            // With red highest the hue runs from -60 to 60 degrees. For 200, 120, 40 it is 60 * 80
            // / 160 = 30, an orange that passes; for 200, 50, 50 it is 0 and fails.
            const double hue = 60.0 * (a[1] - a[2]) / (high - low);
            EXPECT_FALSE(hue < 20 && hue > -15) << operations[i] << " " << colours[i];
        }
        // Starts after i, so each pair is compared once and no colour with itself.
        for (std::size_t j = i + 1; j < operations.size(); ++j) {
            const std::vector<int> b = rgb(colours[j]);
            const int distance =
                std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            // The distance is the sum of the three differences, at most 765. A minimum of 40 asks
            // for more than being unequal.
            EXPECT_GE(distance, 40)
                << operations[i] << " " << colours[i] << ", " << operations[j] << " " << colours[j];
        }
    }
    // Within a family, the shades go from dark to light in the order of the names.
    std::vector<std::string> creation;
    for (const std::string& operation : operations) {
        if (rovik::timeline::FamilyOf(operation) == Family::kCreationAndRelease)
            creation.push_back(operation);
    }
    // The shades are asked for with this family's names alone, so the first and last of the result
    // are the ends of its range; only those two ends are checked.
    const std::vector<std::string> shades = rovik::timeline::OperationColours(creation);
    ASSERT_GE(shades.size(), 3u);
    EXPECT_TRUE(rovik::timeline::IsDark(shades.front())) << shades.front();
    EXPECT_FALSE(rovik::timeline::IsDark(shades.back())) << shades.back();
}

// Each operation's figures from the records: the median and the 99th percentile by the
// nearest rank.
TEST(TimelineCompare, FiguresByNearestRankAndTheirChange) {
    std::string text;
    // Durations 1 to 200, one each, so a rank and the value at it are the same number. The calls
    // at 50, 100, 150 and 200 carry a text, which gives the four expected below.
    for (int i = 1; i <= 200; ++i)
        text += Record("GetCurrentState(systemId=1) = 0", 9, i * 100, std::to_string(i) + ".0",
                       i % 50 == 0 ? "\"late\"" : "null") +
                "\n";
    text += Record("ReadCounterValue(systemId=1) = 0", 9, 30000, "7.5") + "\n";
    const rovik::timeline::Log log = rovik::timeline::ReadLog(text);
    const std::vector<rovik::timeline::OperationFigures> figures = rovik::timeline::FiguresOf(log);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].operation, "GetCurrentState");
    EXPECT_EQ(figures[0].calls, 200u);
    EXPECT_EQ(figures[0].withText, 4u);
    // The rank is the share of the count rounded up: 0.5 * 200 = 100 and 0.99 * 200 = 198. The
    // figure is one of the durations measured; averaging the two in the middle would give 100.5.
    EXPECT_DOUBLE_EQ(figures[0].median, 100);
    EXPECT_DOUBLE_EQ(figures[0].percentile99, 198);
    EXPECT_EQ(figures[1].operation, "ReadCounterValue");
    // With one call both ranks are 1, so the median and the percentile are that call's duration.
    EXPECT_DOUBLE_EQ(figures[1].median, 7.5);
    EXPECT_DOUBLE_EQ(figures[1].percentile99, 7.5);

    // The change is relative to the first value. From 0 there is nothing to divide by, so the
    // answer is "new"; a rise carries its plus sign and no change carries none.
    const std::vector<std::tuple<double, double, std::string>> changes = {
        {100, 112.5, "+12.5 %"}, {100, 97, "-3 %"}, {4, 4, "0 %"}, {0, 3, "new"}, {2, 0, "-100 %"},
    };
    for (const auto& [a, b, change] : changes)
        EXPECT_EQ(rovik::timeline::Change(a, b), change) << a << " " << b;
}

// Two logs on one page: the lanes of both, each log's own columns, and a row per operation
// of either with its figures in A and B.
TEST(TimelineCompare, PageHoldsBothLogsAndATableOfEachOperation) {
    // Two GetCurrentState calls in A against one in B, and ResetSystem in B alone: the rows below
    // thus cover a slower median with a faster percentile, and an operation missing from one side.
    const rovik::timeline::Log a =
        rovik::timeline::ReadLog(Record("CreateSystem(systemId=1) = 0", 7, 0, "100.0") + "\n" +
                                 Record("GetCurrentState(systemId=1) = 0", 7, 200, "2.0") + "\n" +
                                 Record("GetCurrentState(systemId=1) = 0", 7, 300, "4.0") + "\n");
    const rovik::timeline::Log b =
        rovik::timeline::ReadLog(Record("CreateSystem(systemId=1) = 0", 8, 5000, "80.0") + "\n" +
                                 Record("GetCurrentState(systemId=1) = 0", 8, 5200, "3.0") + "\n" +
                                 Record("ResetSystem(systemId=2) = 0", 8, 5300, "1.0") + "\n");
    // Takes the addresses of the logs, so both have to live until the page is written.
    const std::string page = rovik::timeline::WriteCompareHtml({&a, "a.txt"}, {&b, "b<2>.txt"});
    EXPECT_NE(page.find("<title>RovikIF calls: a.txt and b&lt;2&gt;.txt</title>"),
              std::string::npos);
    EXPECT_NE(page.find("\"sessions\":[\"A\",\"B\"],\"compare\":true"), std::string::npos);
    EXPECT_EQ(Occurrences(page, "<div class=\"lane\""), 3u);
    EXPECT_EQ(Occurrences(page, "data-process=\"7\" data-system=\"1\" data-session=\"0\""), 1u);
    EXPECT_EQ(Occurrences(page, "data-process=\"8\" data-system=\"1\" data-session=\"1\""), 1u);
    EXPECT_EQ(Occurrences(page, "data-process=\"8\" data-system=\"2\" data-session=\"1\""), 1u);
    // Each process from its own first call: B's starts count from 5000.
    Numbers starts = DecodeColumn(ColumnText(page, "start"));
    // A's lane gives 0, 200 and 300 - 200. B's first lane gives 0 and 200, and its second begins
    // again with 5300 - 5000 = 300.
    EXPECT_EQ(starts, (Numbers{0, 200, 100, 0, 200, 300}));
    EXPECT_NE(page.find("<tr data-op=\"CreateSystem\"><td class=\"name\"><span class=\"key\" "
                        "style=\"background:"),
              std::string::npos);
    // The cells are the calls in A and B, then the medians with their change, then the 99th
    // percentiles with theirs. From 100 to 80 is -20 %, and less time is marked as faster.
    EXPECT_NE(page.find("CreateSystem</td><td>1</td><td>1</td><td>100.0</td><td>80.0</td><td "
                        "class=\"faster\">-20 %</td><td>100.0</td><td>80.0</td><td "
                        "class=\"faster\">-20 %</td></tr>"),
              std::string::npos);
    // Of A's two durations 2 and 4 the median is the first (rank 1) and the percentile the second
    // (1.98 rounded up to 2). Against B's single 3.0 that is +50 % and -25 %.
    EXPECT_NE(page.find("GetCurrentState</td><td>2</td><td>1</td><td>2.0</td><td>3.0</td><td "
                        "class=\"slower\">+50 %</td><td>4.0</td><td>3.0</td><td "
                        "class=\"faster\">-25 %</td></tr>"),
              std::string::npos);
    // An operation that A never called shows dashes for A's figures and for the changes, not "new"
    // and not a change from 0, and those cells carry no class.
    EXPECT_NE(page.find("ResetSystem</td><td>0</td><td>1</td><td>&ndash;</td><td>1.0</td><td>"
                        "&ndash;</td><td>&ndash;</td><td>1.0</td><td>&ndash;</td></tr>"),
              std::string::npos);
}

// The fewest digits that still read back as the same number: 0.1 without the tail of its binary
// value, 3 without a decimal point, and a large value in full, not in exponent form.
TEST(TimelineNumbers, AreShortest) {
    EXPECT_EQ(rovik::timeline::FormatNumber(12.4), "12.4");
    EXPECT_EQ(rovik::timeline::FormatNumber(3), "3");
    EXPECT_EQ(rovik::timeline::FormatNumber(0.1), "0.1");
    EXPECT_EQ(rovik::timeline::FormatNumber(3600000000.5), "3600000000.5");
}

} // namespace
