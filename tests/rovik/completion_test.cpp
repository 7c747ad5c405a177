// What Tab completes at the prompt, line by line: operation names, argument names, value
// names, over a small table of operations shaped as rovik's are.
#include "prompt/Completion.h"
#include "script/TableNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rovik::ArgumentSpec;
using rovik::OperationSpec;
using rovik::ValueType;

// Built on the first call and shared by the cases after it. The order of entries, arguments and
// values matters, because the expected candidates follow it and are compared in order.
// ProgramRovik alone has a text in the third place, and null is expected for it alone. The words
// of the last string are the fields an expect line offers: "result text unit" gives result=,
// text=, text~ and unit=.
const std::vector<OperationSpec>& Table() {
    static const std::vector<OperationSpec> table = {
        {"ProgramRovik",
         {{"job", nullptr, {}, ValueType::kInt, nullptr},
          {"kind", nullptr, {{"break", 1}, {"watch", 2}, {"count", 3}}, ValueType::kInt, nullptr},
          {"comparator", "any", {{"any", -1}}, ValueType::kInt, nullptr},
          {"counter", "cycles", {{"cycles", 0}, {"instructions", 1}}, ValueType::kInt, nullptr}},
         "the job",
         "Programs a job.",
         nullptr,
         "result text unit"},
        {"ProgramRovikInTestMode", {}, nullptr, "Tests a job.", nullptr, ""},
        {"DisableRovik",
         {{"unit", nullptr, {}, ValueType::kInt, nullptr},
          {"free", "no", {}, ValueType::kFlag, nullptr}},
         nullptr,
         "Disables a unit.",
         nullptr,
         ""},
        {"GetCurrentState",
         {{"selector",
           nullptr,
           {{"run-state", 0}, {"pc", 1}, {"programmed", 2}},
           ValueType::kInt,
           nullptr}},
         nullptr,
         "A state.",
         nullptr,
         "result text state"},
        {"run",
         {{"cycles", nullptr, {}, ValueType::kUnsignedLongLong, nullptr}},
         nullptr,
         "Runs.",
         nullptr,
         ""},
        {"help", {}, nullptr, "Lists the operations.", nullptr, ""},
    };
    return table;
}

// No real cursor can equal npos, so a row may still give a position beyond its line, as
// CursorPastTheEnd does with 10 on a line of 3 characters.
constexpr std::size_t kAtTheEnd = std::string::npos;

// An aggregate filled by position. A row may leave off the last member, which then stays null and
// means that no operation has been checked yet.
struct CompletionCase {
    const char* name;
    const char* line;
    std::size_t cursor; // kAtTheEnd: after the line's last character
    // Index in the line where the word being completed begins. After "ProgramRovik kind=" it is
    // 18, past the 13 characters of the operation and its blank and the 5 of "kind=", so only the
    // value is replaced, not the argument's name.
    std::size_t start;
    // Whole words, not just the missing letters, each with the blank, "=" or "~" that ends it.
    std::vector<std::string> candidates;
    const char* checked = nullptr; // the operation an expect line would check
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CompletionCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const CompletionCase& c, std::ostream* out) {
    *out << c.name;
}

// Some candidates are expected though the table holds no such entry: "expect", the yes and no of a
// kFlag argument, and the state values halted and running. A row with no candidates still needs a
// start to keep the later members in place, but that number is not compared.
const CompletionCase kCases[] = {
    // Operations at the start of a line, each with the blank that follows it.
    {"EveryOperationOnAnEmptyLine",
     "",
     kAtTheEnd,
     0,
     {"ProgramRovik ", "ProgramRovikInTestMode ", "DisableRovik ", "GetCurrentState ", "run ",
      "help ", "expect "}},
    {"OperationsOfAPrefix", "Prog", kAtTheEnd, 0, {"ProgramRovik ", "ProgramRovikInTestMode "}},
    {"OneOperation", "Dis", kAtTheEnd, 0, {"DisableRovik "}},
    {"OperationAfterBlanks", "  \tGet", kAtTheEnd, 3, {"GetCurrentState "}},
    {"OperationOfNoPrefix", "Frob", kAtTheEnd, 0, {}},
    {"OperationCaseMatters", "prog", kAtTheEnd, 0, {}},
    // Then the operation's arguments, with "=", and null where it takes one.
    {"EveryArgument",
     "ProgramRovik ",
     kAtTheEnd,
     13,
     {"job=", "kind=", "comparator=", "counter=", "null "}},
    {"ArgumentsOfAPrefix", "ProgramRovik co", kAtTheEnd, 13, {"comparator=", "counter="}},
    {"Null", "ProgramRovik nu", kAtTheEnd, 13, {"null "}},
    {"ArgumentsNotGivenYet",
     "ProgramRovik kind=break job=1 null ",
     kAtTheEnd,
     35,
     {"comparator=", "counter="}},
    {"ArgumentsBetweenBlanks", "DisableRovik   \t", kAtTheEnd, 16, {"unit=", "free="}},
    {"NoArguments", "ProgramRovikInTestMode ", kAtTheEnd, 23, {}},
    {"ArgumentsOfAnUnknownOperation", "Frob ", kAtTheEnd, 5, {}},
    // Then the names of the argument's values, with the blank that follows.
    {"EveryValueName", "ProgramRovik kind=", kAtTheEnd, 18, {"break ", "watch ", "count "}},
    {"ValueNamesOfAPrefix", "ProgramRovik job=1 counter=in", kAtTheEnd, 27, {"instructions "}},
    {"ValueNameWithAHyphen", "GetCurrentState selector=run", kAtTheEnd, 25, {"run-state "}},
    {"FlagValues", "DisableRovik free=", kAtTheEnd, 18, {"yes ", "no "}},
    {"NoNamesForNumbers", "run cycles=", kAtTheEnd, 11, {}},
    {"ValuesOfAnUnknownArgument", "run speed=", kAtTheEnd, 10, {}},
    // help takes one operation's name.
    {"OperationAfterHelp", "help Dis", kAtTheEnd, 5, {"DisableRovik "}},
    {"NothingAfterHelpsOperation", "help run ", kAtTheEnd, 9, {}},
    // Only what is before the cursor counts; nothing in a comment.
    {"CursorInsideTheLine", "ProgramRovik kind=b job=1", 19, 18, {"break "}},
    {"CursorInsideTheFirstWord", "Disable unit=0", 3, 0, {"DisableRovik "}},
    {"CursorPastTheEnd", "Dis", 10, 0, {"DisableRovik "}},
    {"Comment", "run # Prog", kAtTheEnd, 0, {}},
    // expect, and the fields the operation it checks prints, text both ways; then the names
    // of a field's values.
    {"Expect", "exp", kAtTheEnd, 0, {"expect "}},
    {"ExpectAfterHelp", "help ex", kAtTheEnd, 5, {"expect "}},
    {"FieldsOfTheOperationChecked",
     "expect ",
     kAtTheEnd,
     7,
     {"result=", "text=", "text~", "unit="},
     "ProgramRovik"},
    {"FieldsOfAPrefix", "expect  s", kAtTheEnd, 8, {"state="}, "GetCurrentState"},
    {"FieldsNotGivenYet",
     "expect unit=2 result=0 ",
     kAtTheEnd,
     23,
     {"text=", "text~"},
     "ProgramRovik"},
    {"FieldsOfNoOperationChecked", "expect ", kAtTheEnd, 7, {}},
    {"FieldsOfAnOperationThatPrintsNone", "expect ", kAtTheEnd, 7, {}, "help"},
    {"StateValues", "expect state=", kAtTheEnd, 13, {"halted ", "running "}, "GetCurrentState"},
    {"StateValuesOfAPrefix",
     "expect result=0 state=r",
     kAtTheEnd,
     22,
     {"running "},
     "GetCurrentState"},
    {"TextValue", "expect text=", kAtTheEnd, 12, {"null "}, "ProgramRovik"},
    {"NoNamesForNumberFields", "expect result=", kAtTheEnd, 14, {}, "ProgramRovik"},
    {"NothingAfterTextWords", "expect text~null po", kAtTheEnd, 17, {}, "ProgramRovik"},
    {"NoValuesOfAFieldNotPrinted", "expect state=", kAtTheEnd, 13, {}, "ProgramRovik"},
};

class CompletionAt : public ::testing::TestWithParam<CompletionCase> {};

// Each row makes one call that depends on nothing but the row and the constant table, so cases can
// be added, reordered or run singly.
TEST_P(CompletionAt, OffersTheNamesThatFit) {
    const CompletionCase& c = GetParam();
    const std::string line = c.line;
    // The cursor goes in unclamped, so coping with one past the end is left to CompletionsAt. The
    // operation checked is looked up in the same table the completion uses; a row without one
    // passes a null pointer.
    const rovik::Completion completion = rovik::CompletionsAt(
        Table(), line, c.cursor == kAtTheEnd ? line.size() : c.cursor,
        c.checked != nullptr ? rovik::FindOperationIn(Table(), c.checked) : nullptr);
    // Compares contents and order, so a candidate too many, one missing or two exchanged all fail.
    EXPECT_EQ(completion.candidates, c.candidates);
    // With nothing to offer there is no word to replace, so the start carries no meaning and is
    // left unchecked.
    if (!c.candidates.empty()) {
        EXPECT_EQ(completion.start, c.start);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompletionAt, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CompletionCase>& param) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique among the rows and hold only letters, digits and
                             // underscores.
                             return std::string(param.param.name);
                         });

} // namespace
