// Expect lines: "expect FIELD=VALUE ... [text~WORDS]" checks the answer of the operation
// before it, field by field, against what that operation printed.
#pragma once

#include "session/Answer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace rovik {

struct OperationSpec;
struct ScriptLine;

// One field of an expect line.
struct Expectation {
    std::string field;   // result, value, ..., state, text
    std::string written; // as written: "value=20", "text~null pointer"
    long long number = 0;
    std::string state;              // state: halted or running
    std::vector<std::string> words; // text~: each must be in the text; empty for text=null
};

// Parses the words after "expect" for the operation they check (null when no operation
// came before); false with the reason in `error`.
bool ParseExpectations(const std::string& words, const OperationSpec* checked,
                       std::vector<Expectation>& expectations, std::string& error);

// Empty when the answer meets the expectation, otherwise what came instead ("value=19",
// "no value").
std::string WhatCame(const Expectation& expectation, const Answer& answer);

// The expect lines of one session, checked and counted.
class ExpectTally {
  public:
    // Checks an expect line against the answer of the operation `checked` (its line as
    // written): each field not met is printed on standard error as "SOURCE:LINE: OPERATION:
    // expected FIELD=VALUE, came ...".
    void Check(const std::string& source, const ScriptLine& line, const std::string& checked,
               const Answer& answer);
    // The exit status of the session that ended with `status`: when it ended as it should
    // and a field was not met, kExitUnmet, with the count on standard error.
    int Status(int status) const;

  private:
    std::size_t checked_ = 0;
    std::size_t unmet_ = 0;
};

// The fields an expect line may check, for the help text.
std::string ExpectFieldsHelp();

} // namespace rovik
