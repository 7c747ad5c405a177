// What rovik tells about its operations beyond the list "help" gives: one operation's
// arguments ("help NAME"), and the names near a misspelt one in a script error.
#pragma once

#include "Script.h"
#include "TableNames.h"

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace rovik {

// Reads the rest of a "help" line: nothing, or the name of an operation, which becomes
// arguments.topic. False with the error for anything else.
bool ParseHelpTopic(std::istream& words, Arguments& arguments, std::string& error);

// What "help NAME" prints: the operation and each of its arguments, required or its default,
// the names of its values, the range of its numbers; what null replaces.
std::string OperationHelpText(const OperationSpec& operation);

// ", did you mean X?" or ", did you mean X or Y?" for the nearest one or two candidates;
// empty when none is near.
std::string DidYouMean(std::string_view name, const std::vector<std::string_view>& candidates);

// The errors of a line's unknown operation and of a word its operation does not take.
std::string UnknownOperation(const std::string& name);
std::string UnexpectedWord(const OperationSpec& operation, const std::string& word);

} // namespace rovik
