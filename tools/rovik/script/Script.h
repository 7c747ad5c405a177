// Session scripts: one operation per line, "Name argument=value ... [null]", with '#'
// comments and blank lines. Lines are checked against the operation table before anything
// runs.
#pragma once

#include "common/ShownText.h"
#include "script/Expect.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rovik {

class Session;
struct OperationSpec;

// The arguments of one line, checked and converted.
struct Arguments {
    // Each value within its argument's range; an unsigned long long one keeps its bits.
    std::map<std::string, long long> values;
    bool null = false; // the line asked for a null pointer in place of the structure
    std::string topic; // "help NAME": the operation or keyword asked about; empty: all
    long long Get(const char* name) const { return values.at(name); }
};

// What an argument feeds: the C type of the parameter, whose range its values must fit, or
// a flag (yes/no).
enum class ValueType { kInt, kUnsigned, kUnsignedLongLong, kFlag };

// A name an argument offers for one of its values: "break" for 1.
struct NamedValue {
    std::string name;
    long long value; // within the argument's range
};

// One argument of an operation. Values are integers (decimal, or hexadecimal after 0x or
// 0X, with an optional sign), "yes"/"no" for flags, or one of the operation's names for
// values ("kind=break").
struct ArgumentSpec {
    const char* name;
    const char* defaultValue;      // null: the argument is required
    std::vector<NamedValue> names; // break, watch, count; empty for plain numbers
    ValueType type;
    const char* help;
};

struct OperationSpec {
    const char* name;
    std::vector<ArgumentSpec> arguments;
    const char* nullHelp; // what "null" replaces, null when the operation takes no "null"
    const char* help;
    void (*run)(Session& session, const Arguments& arguments);
    // The fields of its answer that an expect line may check ("result text value"); empty
    // when it prints no result.
    std::string prints;
    const char* group = nullptr;   // the heading it is listed under by "help"
    const char* summary = nullptr; // what "help" lists it with, when shorter than `help`
};

// The operations a script may name, in the order help lists them (OperationTable.cpp).
const std::vector<OperationSpec>& Operations();

struct ScriptLine {
    std::uint64_t number = 0;
    // As written, without comment and surrounding blanks; a line that does not parse as
    // messages show it (escaped, cut short).
    std::string text;
    const OperationSpec* operation = nullptr;
    Arguments arguments;
    // An expect line: what it checks of the answer before it (operation is null).
    std::vector<Expectation> expectations;
    bool IsExpect() const { return !expectations.empty(); }
};

// The number of a script's first line: 1 (a test build starts higher).
std::uint64_t FirstScriptLine();

// Parses one line (its line feed removed); false with what was expected in `error`, the
// script's text in it escaped and cut short. An empty or comment-only line gives a
// ScriptLine without operation; one longer than kMaxLineLength (ScriptLimits.h) is an error.
bool ParseLine(const std::string& text, std::uint64_t number, ScriptLine& line, std::string& error);
// The same, where `checked` is the operation of the latest line before this one (null when
// none came): an expect line checks its answer.
bool ParseLine(const std::string& text, std::uint64_t number, const OperationSpec* checked,
               ScriptLine& line, std::string& error);

enum class NumberRead { kValue, kNotANumber, kOutOfRange };

// Reads a number of the script syntax that must fit the type (not kFlag).
NumberRead ReadNumber(const std::string& text, ValueType type, long long& value);

// "-2147483648 to 2147483647": the values the type takes.
std::string RangeText(ValueType type);

} // namespace rovik
