// The names the operation table offers: its operations', each operation's argument words,
// and an argument's value names, read for help, hints and completion.
#pragma once

#include "script/Script.h"

#include <string>
#include <string_view>
#include <vector>

namespace rovik {

// The word that gives the null pointer in place of an operation's structure.
constexpr std::string_view kNullWord = "null";
// The word of the lines that check the answer of the operation before them.
constexpr std::string_view kExpectWord = "expect";

struct NamedValue {
    std::string name;   // "break"
    std::string number; // "1", as the table writes it
};

// The names an argument offers for its values: its "name=number" pairs in order, or yes and
// no for a flag; empty for plain numbers.
std::vector<NamedValue> NamedValues(const ArgumentSpec& argument);

// The operations' names, in the table's order.
std::vector<std::string_view> OperationNames(const std::vector<OperationSpec>& operations);

// What the words of an operation's line may be named: its arguments, then "null" where it
// takes one.
std::vector<std::string_view> ArgumentWords(const OperationSpec& operation);

// Whether the operation is "help", whose line takes an operation's name, not arguments.
bool IsHelp(const OperationSpec& operation);

// The operation of that name, or null.
const OperationSpec* FindOperationIn(const std::vector<OperationSpec>& operations,
                                     std::string_view name);

} // namespace rovik
