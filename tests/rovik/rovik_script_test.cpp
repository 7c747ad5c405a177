// rovik run on scripts written byte for byte: each case is a script, the exit status and
// what rovik prints, checked on a real run of the built tool.
#include "test_support.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// One finished run of the tool, kept in memory as strings, so the tests compare values and need
// the output files no longer.
struct RovikRun {
    // Stays at -1 when the program did not exit by itself, for example when a signal ended it. No
    // case in the tables expects -1, so such a run fails its status check.
    int status = -1;
    std::string out; // standard output, without carriage returns
    std::string err; // standard error, the same
};

// Drops every carriage return, not only those before a newline. The expected texts can then be
// written with a plain \n whichever line ending the platform's standard output uses. It follows
// that a case cannot tell whether the tool printed a \r.
std::string WithoutCarriageReturns(std::string text) {
    std::string kept;
    for (char c : text) {
        if (c != '\r')
            kept += c;
    }
    return kept;
}

// Runs the program with the arguments (each quoted), its output to files of the directory,
// its standard input from the file `input` when one is named.
RovikRun RunRovik(const std::string& program, const std::vector<std::string>& arguments,
                  const rovikif_test::TempDirectory& directory, const std::string& input = "") {
    // The two names are fixed, so a second run in the same directory replaces the output of the
    // first. Scripts and input files placed in that directory need other names than out.txt and
    // err.txt.
    const std::string out = directory.Join("out.txt");
    const std::string err = directory.Join("err.txt");
    std::string command = "\"" + rovikif_test::ProgramPath(program) + "\"";
    // The quotes keep an argument with spaces in one piece: "help run" after -c reaches the
    // program as one argument, not two. Nothing inside an argument is escaped, so the caller must
    // pass none that holds a double quote.
    for (const std::string& argument : arguments)
        command += " \"" + argument + "\"";
    // An empty name adds no redirection, and the program is then left with the standard input of
    // the test itself. Only the test of the prompt names a file here.
    if (!input.empty())
        command += " < \"" + input + "\"";
    // Each stream goes to a file of its own, so a test can require one of them to be empty while
    // the other has text.
    command += " > \"" + out + "\" 2> \"" + err + "\"";
    // The command has to finish before the files are read below, and its result still has to be
    // decoded in the way of the platform.
    const int status = rovikif_test::RunCommand(command);
    RovikRun run;
#ifdef _WIN32
    run.status = status;
#else
    // Outside Windows the result is a wait status, not the exit status itself, so it is taken
    // apart with the macros of sys/wait.h. WEXITSTATUS means something only when WIFEXITED is
    // true, hence the test first.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    run.out = WithoutCarriageReturns(rovikif_test::ReadFile(out));
    run.err = WithoutCarriageReturns(rovikif_test::ReadFile(err));
    return run;
}

// Repeats a text of several characters, which the count constructor of std::string cannot do, as
// it repeats a single char. EscapesCut uses it: a byte 0x01 is shown as the four characters \x01,
// so 30 of them fill the limit of 120 exactly. A count of zero or less gives an empty string.
std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// The text, then as many comment characters as make it `length` bytes long.
std::string Padded(const std::string& text, std::size_t length) {
    // The length must be at least that of the text, since the subtraction is unsigned. The text
    // must also have opened a comment already, or the dashes would be read as part of the line.
    // For "clock #" and 65537 the result is 7 bytes of text and 65530 dashes, one byte over the
    // limit, and the newline added by the caller does not count.
    return text + std::string(length - text.size(), '-');
}

// One row of the table below. The status chooses how the expected text is compared: whole for a
// refused script, as a part of the output for one that runs.
struct ScriptCase {
    // Also the last part of the test's name in GoogleTest, so it may hold only letters, digits and
    // underscores and must be unique in its table.
    const char* name;
    // A std::string because some scripts hold NUL bytes, at which a C string would end. A literal
    // with a NUL needs the s suffix to keep its full length. Some literals are split in two for a
    // similar reason: in "\xBF" "clock" the c would otherwise be read as a further hexadecimal
    // digit, and in "\0" "1" the 1 as a further octal one.
    std::string script;
    // Status 1: standard error is the script's path and then this, and nothing is run.
    // Status 0: standard output holds this.
    int status;
    // For status 1 it starts with the colon before the line number, because the script's path goes
    // directly in front of it. For status 0 it may stop in the middle of a line: the cases that
    // end in "  result " leave the number after it open.
    std::string expected;
};

// GoogleTest finds this overload by the type of the parameter and uses it to describe a case.
// Without it the bytes of the struct would be printed, which say nothing to a reader.
void PrintTo(const ScriptCase& scriptCase, std::ostream* out) {
    *out << scriptCase.name;
}

// Several out of range values would look valid if they were cut to 32 bits: 4294967296 would
// become pin 0, 4294967306 a count of 10 and 0x100001010 the address 0x1010. The range therefore
// has to be checked before a value is narrowed. In the cases about cutting, an escape is kept
// whole or left out: after 118 letters the four characters of \x01 would end at 122, past the
// limit of 120, so the ellipsis follows the letters directly.
const std::vector<ScriptCase> kScripts = {
    // Every value fits the C type of the parameter it feeds.
    {"PinBeyondInt", "ReserveEmuPin pin=4294967296\n", 1,
     ":1: ReserveEmuPin: pin=4294967296 is out of range (-2147483648 to 2147483647)\n"},
    {"PinBelowInt", "clock\nReserveEmuPin pin=-2147483649\n", 1,
     ":2: ReserveEmuPin: pin=-2147483649 is out of range (-2147483648 to 2147483647)\n"},
    {"JobBeyondInt", "ProgramRovik job=4294967297 kind=break\n", 1,
     ":1: ProgramRovik: job=4294967297 is out of range (-2147483648 to 2147483647)\n"},
    {"AddressBeyondUnsigned", "ProgramRovik job=1 kind=break address=0x100001010\n", 1,
     ":1: ProgramRovik: address=0x100001010 is out of range (0 to 4294967295)\n"},
    {"CountBeyondUnsigned", "ProgramRovikInDetectMode job=1 kind=count count=4294967306\n", 1,
     ":1: ProgramRovikInDetectMode: count=4294967306 is out of range (0 to 4294967295)\n"},
    {"SystemIdBeyondInt", "system id=4294967297\n", 1,
     ":1: system: id=4294967297 is out of range (-2147483648 to 2147483647)\n"},
    {"CreatedSystemBeyondInt", "CreateSystem system=2147483648\n", 1,
     ":1: CreateSystem: system=2147483648 is out of range (-2147483648 to 2147483647)\n"},
    {"NamedArgumentBeyondInt", "ReadCounterValue counter=-2147483649\n", 1,
     ":1: ReadCounterValue: counter=-2147483649 is out of range (-2147483648 to 2147483647)\n"},
    {"CyclesBelowZero", "run cycles=-1\n", 1,
     ":1: run: cycles=-1 is out of range (0 to 18446744073709551615)\n"},
    {"CyclesBeyondUnsignedLongLong", "run cycles=18446744073709551616\n", 1,
     ":1: run: cycles=18446744073709551616 is out of range (0 to 18446744073709551615)\n"},
    {"AfterBelowZero", "access address=0x1000 access=read after=-1\n", 1,
     ":1: access: after=-1 is out of range (0 to 4294967295)\n"},
    {"RawCountBelowZero", "ConvertCounterValue counter=cycles value=-1\n", 1,
     ":1: ConvertCounterValue: value=-1 is out of range (0 to 18446744073709551615)\n"},
    {"BelowLongLong", "ReleaseRovik unit=-0x8000000000000001\n", 1,
     ":1: ReleaseRovik: unit=-0x8000000000000001 is out of range (-2147483648 to 2147483647)\n"},
    {"HexadecimalBeyondUnsignedLongLong", "run cycles=0x10000000000000000\n", 1,
     ":1: run: cycles=0x10000000000000000 is out of range (0 to 18446744073709551615)\n"},

    // Numbers are decimal, or hexadecimal after 0x or 0X, with an optional sign.
    {"NumberForms",
     "system id=010\nsystem id=08\nsystem id=0X1f\nsystem id=0xAb\nsystem id=-0x10\n"
     "system id=+7\nsystem id=2147483647\nsystem id=-2147483648\n",
     0,
     "> system id=010\n  current system 10\n> system id=08\n  current system 8\n"
     "> system id=0X1f\n  current system 31\n> system id=0xAb\n  current system 171\n"
     "> system id=-0x10\n  current system -16\n> system id=+7\n  current system 7\n"
     "> system id=2147483647\n  current system 2147483647\n"
     "> system id=-2147483648\n  current system -2147483648\n"},
    {"UnsignedBoundaries", "access address=0xffffffff access=read after=4294967295\n", 0,
     "> access address=0xffffffff access=read after=4294967295\n  result "},
    {"UnsignedLongLongBoundary",
     "ConvertCounterValue counter=instructions value=18446744073709551615\n", 0,
     "> ConvertCounterValue counter=instructions value=18446744073709551615\n  result "},
    {"HexadecimalWithoutDigits", "system id=0x\n", 1,
     ":1: system: expected id=NUMBER, not \"id=0x\"\n"},
    {"OctalDigitsAfterZero", "system id=08x\n", 1,
     ":1: system: expected id=NUMBER, not \"id=08x\"\n"},
    {"Exponent", "system id=1e3\n", 1, ":1: system: expected id=NUMBER, not \"id=1e3\"\n"},
    {"BinaryPrefix", "system id=0b1\n", 1, ":1: system: expected id=NUMBER, not \"id=0b1\"\n"},
    {"TwoSigns", "system id=--1\n", 1, ":1: system: expected id=NUMBER, not \"id=--1\"\n"},
    {"SignAfterPrefix", "system id=0x-1\n", 1, ":1: system: expected id=NUMBER, not \"id=0x-1\"\n"},
    {"SignAlone", "system id=-\n", 1, ":1: system: expected id=NUMBER, not \"id=-\"\n"},
    {"NoValue", "system id=\n", 1, ":1: system: expected id=NUMBER, not \"id=\"\n"},

    // Each argument is given once.
    {"ArgumentTwice", "GetDPMask comparator=0 address=0x1000 address=0x1010\n", 1,
     ":1: GetDPMask: address is given twice (\"address=0x1000\", then \"address=0x1010\")\n"},
    {"FlagTwice", "DisableRovik unit=0 free=yes free=yes\n", 1,
     ":1: DisableRovik: free is given twice (\"free=yes\", then \"free=yes\")\n"},
    {"NullTwice", "ProgramRovik job=1 kind=break null null\n", 1,
     ":1: ProgramRovik: null is given twice\n"},

    // Bytes that are not text are shown escaped, and what is shown is cut at 120 characters.
    {"NulAlone", "\0\n"s, 1, ":1: unknown operation \"\\x00\" (\"help\" lists them)\n"},
    {"NulInsideName", "Reserve\0EmuPin pin=0\n"s, 1,
     ":1: unknown operation \"Reserve\\x00EmuPin\", did you mean ReserveEmuPin? (\"help\" lists "
     "them)\n"},
    {"NulInsideValue",
     "ReserveEmuPin pin=0\0"s
     "1\n",
     1, ":1: ReserveEmuPin: expected pin=NUMBER, not \"pin=0\\x001\"\n"},
    {"BytesAboveAscii", "clock\xff\xfe\n", 1,
     ":1: unknown operation \"clock\\xff\\xfe\", did you mean clock? (\"help\" lists them)\n"},
    {"ControlCharacter", "clock \x01x\n", 1,
     ":1: clock: unexpected \"\\x01x\", it takes no arguments\n"},
    {"QuoteAndBackslash", "clock a\"b\\c\n", 1,
     ":1: clock: unexpected \"a\\\"b\\\\c\", it takes no arguments\n"},
    {"LongWordCut", "clock " + std::string(200, 'y') + "\n", 1,
     ":1: clock: unexpected \"" + std::string(120, 'y') +
         "\xE2\x80\xA6\", it takes no arguments\n"},
    {"WordAtTheLimit", std::string(120, 'a') + "\n", 1,
     ":1: unknown operation \"" + std::string(120, 'a') + "\" (\"help\" lists them)\n"},
    {"EscapesCut", std::string(100, '\x01') + "\n", 1,
     ":1: unknown operation \"" + Repeated("\\x01", 30) + "\xE2\x80\xA6\" (\"help\" lists them)\n"},
    {"CutBeforeAnEscape", std::string(118, 'a') + "\x01\n", 1,
     ":1: unknown operation \"" + std::string(118, 'a') + "\xE2\x80\xA6\" (\"help\" lists them)\n"},
    {"TenMegabyteLine", std::string(10 << 20, 'x') + "\n", 1,
     ":1: line too long (10485760 bytes, at most 65536)\n"},
    {"LineJustTooLong", "clock\n" + Padded("clock #", 65537) + "\n", 1,
     ":2: line too long (65537 bytes, at most 65536)\n"},
    {"LineAtTheLimit", Padded("clock #", 65536) + "\n", 0, "> clock\n  result 0, cycles 0\n"},
    {"LineAtTheLimitBeforeCarriageReturn", Padded("clock #", 65536) + "\r\n", 0,
     "> clock\n  result 0, cycles 0\n"},
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "clock\n",
     0, "> clock\n  result 0, cycles 0\n"},
    // An expect line checks a field that the operation before it prints, with a value of
    // the field's kind.
    {"ExpectFirst", "# nothing before\nexpect result=0\n", 1,
     ":2: expect: no operation before it to check\n"},
    {"ExpectUnknownField", "clock\nexpect colour=red\n", 1,
     ":2: expect: unknown field \"colour\" (result, value, unit, job, kind, index, count, size, "
     "mask, address, cycles, state, text)\n"},
    {"ExpectFieldNotPrinted", "ReadCounterValue counter=cycles\nexpect unit=0\n", 1,
     ":2: expect: ReadCounterValue prints no unit (it prints result, text, value)\n"},
    {"ExpectStateNotPrinted", "clock\nexpect state=halted\n", 1,
     ":2: expect: clock prints no state (it prints result, text, cycles)\n"},
    {"ExpectAfterNoResult", "system id=2\nexpect result=0\n", 1,
     ":2: expect: system prints no result to check\n"},
    {"ExpectWithoutFields", "clock\nexpect\n", 1,
     ":2: expect: expected FIELD=VALUE ... or text~WORDS after \"expect\"\n"},
    {"ExpectWordWithoutValue", "clock\nexpect result\n", 1,
     ":2: expect: expected FIELD=VALUE or text~WORDS, not \"result\"\n"},
    {"ExpectNumberNotANumber", "clock\nexpect cycles=many\n", 1,
     ":2: expect: expected cycles=NUMBER, not \"cycles=many\"\n"},
    {"ExpectNumberOutOfRange", "clock\nexpect result=2147483648\n", 1,
     ":2: expect: result=2147483648 is out of range (-2147483648 to 2147483647)\n"},
    {"ExpectStateUnknown", "halt\nexpect state=stopped\n", 1,
     ":2: expect: expected state=halted|running, not \"state=stopped\"\n"},
    {"ExpectTextNotNull", "clock\nexpect text=none\n", 1,
     ":2: expect: expected text=null or text~WORDS, not \"text=none\"\n"},
    {"ExpectTextWithoutWords", "clock\nexpect text~\n", 1,
     ":2: expect: text~ needs the words the text holds\n"},
    {"ExpectTildeOnANumber", "clock\nexpect cycles~0\n", 1,
     ":2: expect: only text takes ~WORDS, not \"cycles~0\"\n"},
    {"ExpectFieldTwice", "clock\nexpect result=0 result=1\n", 1,
     ":2: expect: result is given twice (\"result=0\", then \"result=1\")\n"},
    // Both words escaped: a terminal never gets the bytes of a script as they are.
    {"ExpectFieldTwiceWithBytes", "clock\nexpect cycles=0 cycles=\x1b]0;TITLE\x07\xff\n", 1,
     ":2: expect: cycles is given twice (\"cycles=0\", then \"cycles=\\x1b]0;TITLE\\x07\\xff\")\n"},
    {"ExpectAfterQuit", "clock\nquit\nexpect result=0\n", 1,
     ":3: expect: quit prints no result to check\n"},
    {"ExpectAfterARefusedLineIsNotReached", "clock\nexpect result=0\nReadCounters\n", 1,
     ":3: unknown operation \"ReadCounters\" (\"help\" lists them)\n"},
    // help NAME: the operation's arguments, required or their defaults, the names of their
    // values and the range of their numbers, and what null replaces; help alone lists them all.
    {"HelpOfAnOperation", "help ProgramRovik\n", 0,
     "ProgramRovik: Programs a job that halts the target when it matches; answers the unit it "
     "took.\n"
     "  job (required)\n      the host's job number (positive)\n"
     "      values: numbers -2147483648 to 2147483647\n"
     "  kind (required)\n      values: break=1 watch=2 count=3, or numbers -2147483648 to "
     "2147483647\n"
     "  comparator (default any)\n      break: 0-1, watch: 2-3\n"
     "      values: any=-1, or numbers -2147483648 to 2147483647\n"},
    {"HelpOfAnOperationsNull", "help GetDPMask\n", 0,
     "  address (default 0)\n      an address to put under the mask\n"
     "      values: numbers 0 to 4294967295\n  null\n      a null pointer in place of the mask\n"},
    {"HelpOfAFlag", "help DisableRovik\n", 0,
     "  free (default no)\n      also free the unit\n      values: yes or no\n"},
    {"HelpOfTheLongestNumbers", "help run\n", 0,
     "  cycles (required)\n      values: numbers 0 to 18446744073709551615\n"},
    {"HelpWithoutArguments", "help clock\n", 0,
     "clock: Simulator: cycles run since the system was created.\n  no arguments\n"},
    {"HelpOfHelp", "help help\n", 0, "help: Lists the operations.\n  NAME (optional)\n"},
    {"HelpAlone", "help\n", 0,
     "> help\n  \nOne operation a line: NAME [ARGUMENT=VALUE ...] [null]; '#' starts a comment.\n"},
    // Every word that starts a line has its help, expect's too.
    {"HelpOfExpect", "help expect\n", 0,
     "expect: Checks the answer of the operation on the latest line before it.\n"},
    {"HelpOfAMisspeltKeyword", "help expct\n", 1,
     ":1: help: unknown operation \"expct\", did you mean expect? (\"help\" lists them)\n"},
    {"MisspeltExpect", "clock\nexpetc cycles=0\n", 1,
     ":2: unknown operation \"expetc\", did you mean expect? (\"help\" lists them)\n"},
    {"HelpOfAnArgument", "help kind=break\n", 1,
     ":1: help: unexpected \"kind=break\", it takes an operation's name\n"},
    {"HelpWithAnArgument", "help ProgramRovik job=1\n", 1,
     ":1: help: unexpected \"job=1\", it takes one operation's name\n"},
    {"HelpOfTwoOperations", "help run halt\n", 1,
     ":1: help: unexpected \"halt\", it takes one operation's name\n"},
    {"ByteOrderMarkLater",
     "clock\n\xEF\xBB\xBF"
     "clock\n",
     1,
     ":2: unknown operation \"\\xef\\xbb\\xbf"
     "clock\" (\"help\" lists them)\n"},
};

// The fixture has no state of its own and only carries the parameter. Each row becomes a separate
// test with its own directory and its own process, so no case depends on what another one left
// behind.
class RovikScript : public testing::TestWithParam<ScriptCase> {};

// Writes the script of the case to a file, runs the tool on it and compares the status first, then
// both streams. A new case needs only a new row in the table, as long as its status is 0 or 1.
TEST_P(RovikScript, RunsAsExpected) {
    const ScriptCase& scriptCase = GetParam();
    rovikif_test::TempDirectory directory;
    const std::string script = directory.Join("case.rovik");
    rovikif_test::WriteFile(script, scriptCase.script);
    const RovikRun run = RunRovik("rovik", {"run", script}, directory);
    // A wrong status does not stop the test. The comparisons below still run, and both streams are
    // added to the message, so one failure shows what the tool said.
    EXPECT_EQ(run.status, scriptCase.status) << run.out << run.err;
    // A refused script must print nothing on standard output, even when the lines before the bad
    // one are valid. In ExpectUnknownField the first line is a plain clock, yet its answer must
    // not appear: the whole script is checked before its first operation runs.
    if (scriptCase.status == 1) {
        // Compared whole, so a second message or a trailing line also fails the case. With
        // PinBeyondInt the text is the path followed by ":1: ReserveEmuPin: pin=4294967296 is out
        // of range" and the range.
        EXPECT_EQ(run.err, script + scriptCase.expected);
        EXPECT_EQ(run.out, "");
    } else {
        // Only a part is looked for, because a run prints more than the case is about, such as the
        // release of the system at the end.
        EXPECT_NE(run.out.find(scriptCase.expected), std::string::npos) << run.out << run.err;
        EXPECT_EQ(run.err, "");
    }
}

// The generator turns each row of the table into one test.
INSTANTIATE_TEST_SUITE_P(Cases, RovikScript, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<ScriptCase>& param) {
                             // Names the test after its case, as in
                             // Cases/RovikScript.RunsAsExpected/PinBeyondInt. Without this
                             // function the last part would be the index of the row, which changes
                             // whenever a row is put in before it. GoogleTest stops the program on
                             // a duplicate or invalid name.
                             return std::string(param.param.name);
                         });

// help alone fits a screen, 50 lines of at most 80 columns: a line per operation and keyword
// under the heading of its group, and each name so listed has its help NAME.
TEST(RovikHelp, OverviewFitsAScreenAndEachNameHasItsHelp) {
    // Both limits are tight: a new operation takes another line of the 50, and so does a new
    // heading or blank line.
    constexpr std::size_t kScreenLines = 50;
    constexpr std::size_t kScreenColumns = 80;
    rovikif_test::TempDirectory directory;
    // With -c the line to run comes from the command line, so no script file is needed.
    const RovikRun overview = RunRovik("rovik", {"-c", "help"}, directory);
    ASSERT_EQ(overview.status, 0) << overview.out << overview.err;
    // The echo of the line and the two spaces that open its answer. The listing starts after them,
    // so neither counts towards the 50 lines.
    const std::string begin = "> help\n  \n";
    const auto from = overview.out.find(begin);
    // The tool releases its system when the lines are done, and the echo of that step marks the
    // end of the listing.
    const auto to = overview.out.find("> ReleaseSystem");
    // Both positions must be known before the substring is taken. With npos in either, the
    // arithmetic below would give a meaningless start or length, so these checks end the test.
    ASSERT_NE(from, std::string::npos) << overview.out;
    ASSERT_NE(to, std::string::npos) << overview.out;
    // The length is the distance from the end of the opening text to the start of the release,
    // which is to - (from + begin.size()) written out.
    const std::string text = overview.out.substr(from + begin.size(), to - from - begin.size());
    std::vector<std::string> lines;
    // Splits at each newline and leaves the newline out. For "a\nbc\n" it takes "a" and moves to
    // 2, takes "bc" and moves to 5, which is the size, and stops. An empty line is kept as an
    // empty string, so blank lines count towards the height of the screen.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_LE(lines.size(), kScreenLines) << text;
    std::vector<std::string> names;
    // Checks the width of a line and picks the name out of it when it lists one. In "  run  what
    // it does" the first space from position 2 on is at 5, so the name is the 3 characters from 2,
    // "run". A third space at the start marks a line without a name, and the length check keeps a
    // line of two spaces from giving an empty name.
    for (const std::string& line : lines) {
        // size() counts bytes, so a character outside ASCII would count as more than one column.
        EXPECT_LE(line.size(), kScreenColumns) << line;
        // "  NAME  what it does", under a heading that starts its line.
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    // A sample of operations and keywords that must be among the names found. It also guards the
    // loops below: if the layout changed and no name were recognised, they would have nothing to
    // check and would pass.
    for (const char* keyword : {"CreateSystem", "ReadCounterValue", "run", "halt", "clock", "jobs",
                                "expect", "help", "quit"})
        EXPECT_NE(std::find(names.begin(), names.end(), keyword), names.end()) << keyword << "\n"
                                                                               << text;
    // Builds one command line with a pair of -c and "help NAME" for each name, so a single process
    // answers for all of them.
    std::vector<std::string> arguments;
    for (const std::string& name : names) {
        arguments.push_back("-c");
        arguments.push_back("help " + name);
    }
    const RovikRun each = RunRovik("rovik", arguments, directory);
    // One name that help does not know is enough to make this fail, and standard error then tells
    // which one.
    EXPECT_EQ(each.status, 0) << each.err;
    // The echo of the line is part of the text looked for, so the answer must follow its own
    // question. A name that merely appears in the help of another operation does not count.
    for (const std::string& name : names)
        EXPECT_NE(each.out.find("> help " + name + "\n  \n" + name + ": "), std::string::npos)
            << name << "\n"
            << each.out;
}

// Expect lines on a real run: each field kind met and not met. A field not met is named on
// standard error with the line it checks and what came, the script goes on, and the status is
// 3; every field met, 0.
struct ExpectCase {
    // Last part of the test's name, under the same rules as in ScriptCase: letters, digits and
    // underscores, unique in the table.
    const char* name;
    // Unlike many scripts of the first table, these pass the check of the whole script, so their
    // operations do run and the expect lines have real answers to look at.
    std::string script;
    // Status 3 keeps an expectation not met apart from a refused script, which gives 1.
    int status;
    // The path is known only once the temporary directory exists, so the table cannot hold it and
    // the test puts it in. The closing line of the tool starts with "rovik:" and has no path.
    std::string errors; // standard error, each "SCRIPT" standing for the script's path
    // An empty part is found in any output, so it adds no check.
    std::string output; // a part of standard output
};

void PrintTo(const ExpectCase& expectCase, std::ostream* out) {
    *out << expectCase.name;
}

const std::vector<ExpectCase> kExpectations = {
    {"EveryFieldMet",
     "ProgramRovik job=7 kind=break comparator=0 address=0x1040\n"
     "expect result=0 unit=0 text=null\n"
     "run cycles=1000\nexpect result=1 state=halted\n"
     "ReadCounterValue counter=cycles\nexpect value=20\nexpect value=0x14 result=0\n"
     "DisableRovik unit=0\nexpect job=7\n"
     "GetDPMask comparator=2 address=0x8007\nexpect mask=0xfffffff0 address=0x8000\n"
     "CreateMacro kind=count value=9\nexpect job=1 kind=3 index=0 count=9\n"
     "BreakpointSizeIsRequired\nexpect size=4\n"
     "clock\nexpect cycles=20\n"
     "ProgramRovik job=1 kind=break null\nexpect result=-3 text~null pointer\n"
     "ProgramRovik job=1 kind=break null\nexpect text~pointer job\n",
     0, "", "> expect value=0x14 result=0\n> DisableRovik unit=0\n  result 0, job 7\n"},
    {"ResultNotMet", "clock\nexpect result=1\n", 3,
     "SCRIPT:2: clock: expected result=1, came result=0\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"ValueNotMet", "ReadCounterValue counter=cycles\nexpect result=0 value=5\n", 3,
     "SCRIPT:2: ReadCounterValue counter=cycles: expected value=5, came value=0\n"
     "rovik: 1 of 2 expectations not met\n",
     ""},
    {"ValueNotPrinted", "run cycles=5\nReadCounterValue counter=cycles\nexpect value=5\n", 3,
     "SCRIPT:3: ReadCounterValue counter=cycles: expected value=5, came no value\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"UnitNotMet", "ProgramRovik job=1 kind=watch\nexpect unit=3\n", 3,
     "SCRIPT:2: ProgramRovik job=1 kind=watch: expected unit=3, came unit=2\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"JobNotMet", "ProgramRovik job=4 kind=break\nDisableRovik unit=0\nexpect job=5\n", 3,
     "SCRIPT:3: DisableRovik unit=0: expected job=5, came job=4\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"ShownInHexadecimal", "GetDPMask comparator=0\nexpect mask=0xfffffff0\n", 3,
     "SCRIPT:2: GetDPMask comparator=0: expected mask=0xfffffff0, came mask=0xfffffffc\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"StateRunningNotMet", "run cycles=10\nexpect state=halted\n", 3,
     "SCRIPT:2: run cycles=10: expected state=halted, came state=running\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"StateHaltedNotMet", "GetCurrentState selector=run-state\nexpect state=running\n", 3,
     "SCRIPT:2: GetCurrentState selector=run-state: expected state=running, came state=halted\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"StateNotPrinted", "GetCurrentState selector=pc\nexpect state=halted\n", 3,
     "SCRIPT:2: GetCurrentState selector=pc: expected state=halted, came no state\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"TextNullNotMet", "ReserveEmuPin pin=5\nexpect text=null\n", 3,
     "SCRIPT:2: ReserveEmuPin pin=5: expected text=null, came text=\"simulator: emulation pin "
     "out of range (0-1)\"\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"TextWordMissing", "ReserveEmuPin pin=5\nexpect text~pin taken\n", 3,
     "SCRIPT:2: ReserveEmuPin pin=5: expected text~pin taken, came text=\"simulator: emulation "
     "pin out of range (0-1)\"\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    {"TextWhereThereIsNone", "clock\nexpect text~range\n", 3,
     "SCRIPT:2: clock: expected text~range, came text=null\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    // Every field not met is named, and the script goes on to its end.
    {"ScriptGoesOn",
     "clock\nexpect result=1 cycles=2\nReserveEmuPin pin=0\nexpect result=0\n"
     "ReleaseEmuPin pin=1\nexpect result=0\n",
     3,
     "SCRIPT:2: clock: expected result=1, came result=0\n"
     "SCRIPT:2: clock: expected cycles=2, came cycles=0\n"
     "SCRIPT:6: ReleaseEmuPin pin=1: expected result=0, came result=-5\n"
     "rovik: 3 of 4 expectations not met\n",
     "> ReleaseEmuPin pin=1\n  result -5, error \"simulator: the emulation pin is not reserved\"\n"
     "> expect result=0\n> ReleaseSystem (system 1, at the end)\n  result 1\n"},
    // The line checked is quoted escaped: a form feed between its words as \x0c.
    {"CheckedLineEscaped", "ReadCounterValue\fcounter=cycles\nexpect value=5\n", 3,
     "SCRIPT:2: ReadCounterValue\\x0ccounter=cycles: expected value=5, came value=0\n"
     "rovik: 1 of 1 expectations not met\n",
     ""},
    // Two expect lines check the same operation; comments and blank lines may come between.
    {"TwoLinesOneOperation", "clock\n\n# the clock\nexpect result=0\nexpect cycles=1\n", 3,
     "SCRIPT:5: clock: expected cycles=1, came cycles=0\n"
     "rovik: 1 of 2 expectations not met\n",
     ""},
};

// A fixture of its own, because the type of the parameter is part of the fixture's type and this
// table has other rows.
class RovikExpect : public testing::TestWithParam<ExpectCase> {};

// Follows the same path as the first suite, but checks both streams in every case: here the script
// runs to its end even when a field is not met.
TEST_P(RovikExpect, ChecksTheAnswerBefore) {
    const ExpectCase& expectCase = GetParam();
    rovikif_test::TempDirectory directory;
    const std::string script = directory.Join("expect.rovik");
    rovikif_test::WriteFile(script, expectCase.script);
    const RovikRun run = RunRovik("rovik", {"run", script}, directory);
    EXPECT_EQ(run.status, expectCase.status) << run.out << run.err;
    // A copy, since the row of the table is const and the path is different in each run.
    std::string errors = expectCase.errors;
    // Each pass replaces the first placeholder left, and 6 is the length of the word SCRIPT. The
    // errors of ScriptGoesOn hold three of them, so they take three passes.
    for (std::size_t at; (at = errors.find("SCRIPT")) != std::string::npos;)
        errors.replace(at, 6, script);
    // Compared whole, which makes the order of the messages part of the check: by line, and within
    // a line in the order in which its fields are written.
    EXPECT_EQ(run.err, errors);
    EXPECT_NE(run.out.find(expectCase.output), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, RovikExpect, testing::ValuesIn(kExpectations),
                         [](const testing::TestParamInfo<ExpectCase>& param) {
                             // Gives each test the name of its case in place of its index, so a
                             // single case can be chosen with a filter and keeps its name when
                             // rows are added.
                             return std::string(param.param.name);
                         });

// Line numbers past 2^32, through the test build that starts the count at 2^32 - 1.
TEST(RovikScriptLines, AreCountedIn64Bits) {
    rovikif_test::TempDirectory directory;
    const std::string script = directory.Join("late.rovik");
    rovikif_test::WriteFile(script, "clock\n# two lines on\nReadCounters\n");
    // This is another program than the one the other tests run. It must be built along with rovik
    // for this test to pass.
    const RovikRun run = RunRovik("rovik_high_lines", {"run", script}, directory);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              script + ":4294967297: unknown operation \"ReadCounters\" (\"help\" lists them)\n");
    // The valid clock on the first line is not run either, as with any script that is refused.
    EXPECT_EQ(run.out, "");
}

// A script that cannot be read: status 1 and the reason, nothing run.
TEST(RovikScriptFile, DirectoryIsNotAScript) {
    rovikif_test::TempDirectory directory;
    const std::string script = directory.Join("directory.rovik");
    // The directory takes the very name a script would have, extension included, so the tool has
    // to look at what the path is and not at how it is spelt. If it cannot be created, this call
    // throws and the test fails here.
    std::filesystem::create_directory(script);
    const RovikRun run = RunRovik("rovik", {"run", script}, directory);
    EXPECT_EQ(run.status, 1);
    // The message starts with the name of the tool and has no line number, because no line of the
    // script was read.
    EXPECT_EQ(run.err, "rovik: cannot read the script " + script + ": it is a directory\n");
    EXPECT_EQ(run.out, "");
}

// The directory exists and only the file in it is missing. The reason must differ from the one
// given for a directory, so that a mistyped path can be told from a wrong kind of path.
TEST(RovikScriptFile, MissingScriptSaysSo) {
    rovikif_test::TempDirectory directory;
    const std::string script = directory.Join("missing.rovik");
    const RovikRun run = RunRovik("rovik", {"run", script}, directory);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "rovik: cannot read the script " + script + ": no such file\n");
    EXPECT_EQ(run.out, "");
}

// ---- did you mean ------------------------------------------------------------------------

struct Misspelling {
    // Used as the name of the script test, and in the message when the prompt gives no such
    // answer.
    const char* name;
    // Held without its newline, which each of the two tests adds when it writes the line out.
    const char* line;
    const char* error; // as a script error, after "FILE:1: "; at the prompt after "error: "
};

void PrintTo(const Misspelling& misspelling, std::ostream* out) {
    *out << misspelling.name;
}

// An unknown operation or argument name gets the names near it: one or two, nearest first,
// ties in the table's order; a name near none gets no hint.
const Misspelling kMisspellings[] = {
    {"OperationLetterLeftOut", "ReadCountrValue counter=cycles",
     "unknown operation \"ReadCountrValue\", did you mean ReadCounterValue? (\"help\" lists them)"},
    {"OperationLettersSwapped", "RaedTimerValue timer=run",
     "unknown operation \"RaedTimerValue\", did you mean ReadTimerValue? (\"help\" lists them)"},
    {"OperationLetterCase", "Clock",
     "unknown operation \"Clock\", did you mean clock? (\"help\" lists them)"},
    {"OperationShortName", "hlat",
     "unknown operation \"hlat\", did you mean halt? (\"help\" lists them)"},
    {"OperationTwoNear", "halp",
     "unknown operation \"halp\", did you mean halt or help? (\"help\" lists them)"},
    {"OperationNearNone", "Frobnicate", "unknown operation \"Frobnicate\" (\"help\" lists them)"},
    {"ArgumentLettersSwapped", "ProgramRovik jbo=1 kind=break",
     "ProgramRovik: unexpected \"jbo=1\", did you mean job? (\"help ProgramRovik\" lists its "
     "arguments)"},
    {"ArgumentTwoNear", "access adress=0x10 access=read",
     "access: unexpected \"adress=0x10\", did you mean address or access? (\"help access\" "
     "lists its arguments)"},
    {"ArgumentLetterCase", "ReadCounterValue Counter=cycles",
     "ReadCounterValue: unexpected \"Counter=cycles\", did you mean counter? (\"help "
     "ReadCounterValue\" lists its arguments)"},
    {"NullMisspelt", "ProgramRovik job=1 kind=break nul",
     "ProgramRovik: unexpected \"nul\", did you mean null? (\"help ProgramRovik\" lists its "
     "arguments)"},
    {"ArgumentNearNone", "ReadCounterValue x=1",
     "ReadCounterValue: unexpected \"x=1\" (\"help ReadCounterValue\" lists its arguments)"},
    // A value that is not one of the names its argument offers, nor a number, gets the names
    // near it in the same way, shown as the argument's word.
    {"ValueLettersLeftOut", "ProgramRovik job=1 kind=brk",
     "ProgramRovik: expected kind=break|watch|count|NUMBER, not \"kind=brk\", did you mean "
     "kind=break?"},
    {"ValueLettersSwapped", "ReadCounterValue counter=cylces",
     "ReadCounterValue: expected counter=cycles|instructions|accesses|NUMBER, not "
     "\"counter=cylces\", did you mean counter=cycles?"},
    {"ValueLetterCase", "ReleaseRovik unit=ALL",
     "ReleaseRovik: expected unit=all|NUMBER, not \"unit=ALL\", did you mean unit=all?"},
    {"ValueTwoNear", "GetCurrentState selector=hits",
     "GetCurrentState: expected selector=run-state|pc|programmed|enabled|pins|map-updates|hits0|"
     "hits1|hits2|hits3|hits4|hits5|hits6|NUMBER, not \"selector=hits\", did you mean "
     "selector=hits0 or selector=hits1?"},
    {"FlagValue", "DisableRovik unit=0 free=yse",
     "DisableRovik: expected free=yes|no, not \"free=yse\", did you mean free=yes?"},
    {"ValueNearNone", "ReadCounterValue counter=7x",
     "ReadCounterValue: expected counter=cycles|instructions|accesses|NUMBER, not "
     "\"counter=7x\""},
    {"HelpOfAMisspeltOperation", "help ProgramRovk",
     "help: unknown operation \"ProgramRovk\", did you mean ProgramRovik? (\"help\" lists "
     "them)"},
};

// The table behind this fixture is also read by the test of the prompt below, so a row added for
// one is checked in both places.
class RovikMisspelling : public testing::TestWithParam<Misspelling> {};

// Each line is a script of its own here, because a script is refused at its first wrong line and a
// second one would never be reported.
TEST_P(RovikMisspelling, IsAScriptErrorWithTheHint) {
    rovikif_test::TempDirectory directory;
    const std::string script = directory.Join("case.rovik");
    rovikif_test::WriteFile(script, std::string(GetParam().line) + "\n");
    const RovikRun run = RunRovik("rovik", {"run", script}, directory);
    EXPECT_EQ(run.status, 1);
    // The table holds only the part common to a script and the prompt, and the place is added
    // here. For "hlat" the whole line is the path, then ":1: ", then the unknown operation with
    // halt as the hint.
    EXPECT_EQ(run.err, script + ":1: " + GetParam().error + "\n");
    EXPECT_EQ(run.out, "");
}

// One script test for each misspelling, named after its row.
INSTANTIATE_TEST_SUITE_P(Cases, RovikMisspelling, testing::ValuesIn(kMisspellings),
                         [](const testing::TestParamInfo<Misspelling>& param) {
                             return std::string(param.param.name);
                         });

// The prompt answers each misspelt line with the same hint and goes on. The answers alone
// are checked: under Wine, rovik started through cmd by this test takes its redirected input
// for a console and echoes no line.
TEST(RovikMisspellingAtThePrompt, EachLineGetsItsHint) {
    rovikif_test::TempDirectory directory;
    // All the lines go to one session, one after the other, which is what shows that an error does
    // not end it.
    std::string lines;
    for (const Misspelling& misspelling : kMisspellings)
        lines += std::string(misspelling.line) + "\n";
    const std::string input = directory.Join("lines.txt");
    // The valid clock at the end proves that the prompt still runs operations after the last wrong
    // line.
    rovikif_test::WriteFile(input, lines + "clock\n");
    // With no arguments the tool reads its lines from standard input, here from the file just
    // written.
    const RovikRun run = RunRovik("rovik", {}, directory, input);
    // Wrong lines at the prompt leave the status at 0, whereas the same line in a script gives 1.
    EXPECT_EQ(run.status, 0) << run.err;
    // Where the search goes on from. It moves to each answer found, so the answers must come in
    // the order of the table and an answer out of its turn is not accepted.
    std::size_t at = 0;
    for (const Misspelling& misspelling : kMisspellings) {
        at = run.out.find("  error: " + std::string(misspelling.error) + "\n", at);
        // Stops at the first answer missing. The position would be npos from then on, and each
        // later search would fail as well and hide which line was the cause.
        ASSERT_NE(at, std::string::npos) << misspelling.name << "\n" << run.out;
    }
    // Searched from the last hint on, so it can only be the answer to the final clock. Its 0
    // cycles also show that none of the misspelt lines was run as the operation it resembles.
    EXPECT_NE(run.out.find("  result 0, cycles 0\n", at), std::string::npos) << run.out;
}

} // namespace
