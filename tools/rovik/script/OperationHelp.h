// What rovik tells about its operations and keywords: the overview "help" gives, one
// operation's or keyword's detail ("help NAME"), and the names near a misspelt one in a
// script error.
#pragma once

#include "script/Script.h"
#include "script/TableNames.h"

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace rovik {

// The headings "help" lists the operations under, in the table's order.
constexpr const char* kSystemsGroup = "Systems";
constexpr const char* kJobsGroup = "Jobs on the units";
constexpr const char* kCountersGroup = "Counters and timers";
constexpr const char* kStateGroup = "The target's state";
constexpr const char* kAbilitiesGroup = "Abilities and emulation pins";
constexpr const char* kSimulatorGroup = "The simulator's controls";
constexpr const char* kSessionGroup = "The session";

// The words that start a line without being an operation of the table: expect.
std::vector<std::string_view> KeywordNames();

// What a line may start with: the operations' names, then the keywords.
std::vector<std::string_view> LineWords();

// Reads the rest of a "help" line: nothing, or the name of an operation or keyword, which
// becomes arguments.topic. False with the error for anything else.
bool ParseHelpTopic(std::istream& words, Arguments& arguments, std::string& error);

// What "help" prints: with an empty topic the overview, a line per operation and keyword
// under the headings of their groups; otherwise the topic's detail.
std::string HelpText(const std::string& topic);

// What "help NAME" prints: the operation and each of its arguments, required or its default,
// the names of its values, the range of its numbers; what null replaces; the fields an expect
// line after it may check.
std::string OperationHelpText(const OperationSpec& operation);

// ", did you mean X?" or ", did you mean X or Y?" for the nearest one or two candidates, each
// shown after `before` ("kind=" for a value); empty when none is near.
std::string DidYouMean(std::string_view name, const std::vector<std::string_view>& candidates,
                       std::string_view before = {});

// The errors of a line's unknown operation and of a word its operation does not take.
std::string UnknownOperation(const std::string& name);
std::string UnexpectedWord(const OperationSpec& operation, const std::string& word);
// The hint for a value that is neither a number nor a name the argument offers: the names
// near it, as the argument's word (", did you mean kind=break?"); empty when none is near.
std::string ValueHint(const ArgumentSpec& argument, const std::string& value);

} // namespace rovik
