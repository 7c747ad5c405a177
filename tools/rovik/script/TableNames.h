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

// The names an argument offers for its values: its names in order, or yes and no for a flag;
// empty for plain numbers.
std::vector<NamedValue> NamedValues(const ArgumentSpec& argument);

// The value of that name among the names; null when none has it.
const NamedValue* FindNamedValue(const std::vector<NamedValue>& names, std::string_view name);

// The name of the value among the names (the first that has it), or the number when none
// names it.
std::string NameOfValue(const std::vector<NamedValue>& names, long long value);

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
