// Session scripts: one operation per line, "Name argument=value ... [null]", with '#'
// comments and blank lines. Lines are checked against the operation table before anything
// runs.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace rovik {

class Session;

// The arguments of one line, checked and converted.
struct Arguments {
    std::map<std::string, long long> values;
    bool null = false; // the line asked for a null pointer in place of the structure
    long long Get(const char* name) const { return values.at(name); }
};

// One argument of an operation. Values are integers (decimal, or hexadecimal with 0x),
// "yes"/"no" for flags, or one of the operation's names for values ("kind=break").
struct ArgumentSpec {
    const char* name;
    const char* defaultValue; // null: the argument is required
    const char* names;        // "break=1 watch=2 count=3", null for plain numbers
    bool flag;                // yes/no
    const char* help;
};

struct OperationSpec {
    const char* name;
    std::vector<ArgumentSpec> arguments;
    const char* nullHelp; // what "null" replaces, null when the operation takes no "null"
    const char* help;
    void (*run)(Session& session, const Arguments& arguments);
};

const std::vector<OperationSpec>& Operations();

struct ScriptLine {
    int number = 0;
    std::string text; // as written, without comment and surrounding blanks
    const OperationSpec* operation = nullptr;
    Arguments arguments;
};

// Parses one line; false with what was expected in `error`. An empty or comment-only line
// gives a ScriptLine without operation.
bool ParseLine(const std::string& text, int number, ScriptLine& line, std::string& error);

// The help text: every operation with its arguments.
std::string HelpText();

} // namespace rovik
