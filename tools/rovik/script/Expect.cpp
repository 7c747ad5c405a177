// Expect lines: their fields read and checked against what an operation printed.
#include "script/Expect.h"

#include "common/AnswerText.h"
#include "common/ExitStatus.h"
#include "common/Output.h"
#include "script/Script.h"

#include <cstdio>
#include <sstream>

namespace rovik {

namespace {

// The numeric fields and the C type of what each holds; "state" and "text" are read apart.
struct NumberField {
    // Both the word an expect line uses and the key WhatCame looks up in the answer's fields,
    // except for result, which the answer holds apart.
    const char* name;
    // Sets the range ReadNumber accepts and the range the error names.
    ValueType type;
};

// The table's order is the order in which error messages and the help list the fields. A new
// numeric field needs its row here, or ParseExpectations refuses it as unknown.
constexpr NumberField kNumberFields[] = {
    {"result", ValueType::kInt},
    {"value", ValueType::kUnsignedLongLong},
    {"unit", ValueType::kInt},
    {"job", ValueType::kInt},
    {"kind", ValueType::kInt},
    {"index", ValueType::kInt},
    {"count", ValueType::kUnsigned},
    {"size", ValueType::kInt},
    {"mask", ValueType::kUnsigned},
    {"address", ValueType::kUnsigned},
    {"cycles", ValueType::kUnsignedLongLong},
};

const NumberField* FindNumberField(const std::string& name) {
    for (const NumberField& field : kNumberFields) {
        if (name == field.name)
            return &field;
    }
    // Null is how ParseExpectations learns that a name is unknown.
    return nullptr;
}

std::string FieldNames() {
    std::string names;
    for (const NumberField& field : kNumberFields)
        names += std::string(field.name) + ", ";
    // Each name before brought its own ", ", so the list reads "result, value, ... cycles, state,
    // text".
    return names + "state, text";
}

// "result, text, value".
std::string PrintedFields(const OperationSpec& operation) {
    std::istringstream printed(operation.prints);
    std::string fields;
    for (std::string name; printed >> name;)
        fields += (fields.empty() ? "" : ", ") + name;
    return fields;
}

// Compares whole words of the blank-separated list: a part of a name, such as "add" for address,
// does not count.
bool Prints(const OperationSpec& operation, const std::string& field) {
    std::istringstream printed(operation.prints);
    for (std::string name; printed >> name;) {
        if (name == field)
            return true;
    }
    return false;
}

// Reads one FIELD=VALUE word; false with the reason.
bool ParseField(const std::string& word, Expectation& expectation, std::string& error) {
    // The caller has set the field already and checked that it is known; this only reads the
    // value.
    const std::string& field = expectation.field;
    const std::string value = word.substr(word.find('=') + 1);
    if (field == "state") {
        if (value != "halted" && value != "running") {
            error = "expect: expected state=halted|running, not \"" + Shown(word) + "\"";
            return false;
        }
        expectation.state = value;
        return true;
    }
    if (field == "text") {
        if (value != "null") {
            error = "expect: expected text=null or text~WORDS, not \"" + Shown(word) + "\"";
            return false;
        }
        // Nothing is stored: an empty words list is what marks text=null for WhatCame, which is
        // why text~ without words is refused.
        return true;
    }
    // Not null here: state and text have returned above, and ParseExpectations has refused unknown
    // names.
    const ValueType type = FindNumberField(field)->type;
    switch (ReadNumber(value, type, expectation.number)) {
    case NumberRead::kValue:
        return true;
    case NumberRead::kNotANumber:
        error = "expect: expected " + field + "=NUMBER, not \"" + Shown(word) + "\"";
        return false;
    case NumberRead::kOutOfRange:
        error = "expect: " + Shown(word) + " is out of range (" + RangeText(type) + ")";
        return false;
    }
    return false;
}

} // namespace

// Appends to expectations as it goes. On false, the fields read before the bad one are still in
// there, so only the answer tells whether the list may be used.
bool ParseExpectations(const std::string& words, const OperationSpec* checked,
                       std::vector<Expectation>& expectations, std::string& error) {
    if (checked == nullptr) {
        error = "expect: no operation before it to check";
        return false;
    }
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        Expectation expectation;
        const auto tilde = word.find('~');
        const auto equals = word.find('=');
        // The sign that comes first decides: "text~a=b" holds words, since "~" at 4 is before "="
        // at 6, while "value=~3" is an ordinary field whose value is then refused as no number.
        const bool holds =
            tilde != std::string::npos && (equals == std::string::npos || tilde < equals);
        // With neither sign equals is npos and the field is the whole word, which the next check
        // refuses.
        expectation.field = word.substr(0, holds ? tilde : equals);
        if (!holds && equals == std::string::npos) {
            error = "expect: expected FIELD=VALUE or text~WORDS, not \"" + Shown(word) + "\"";
            return false;
        }
        if (expectation.field != "state" && expectation.field != "text" &&
            FindNumberField(expectation.field) == nullptr) {
            error =
                "expect: unknown field \"" + Shown(expectation.field) + "\" (" + FieldNames() + ")";
            return false;
        }
        if (holds && expectation.field != "text") {
            error = "expect: only text takes ~WORDS, not \"" + Shown(word) + "\"";
            return false;
        }
        // Comes before the check of the single field, whose message would otherwise list nothing
        // between its brackets.
        if (checked->prints.empty()) {
            error = "expect: " + std::string(checked->name) + " prints no result to check";
            return false;
        }
        if (!Prints(*checked, expectation.field)) {
            error = "expect: " + std::string(checked->name) + " prints no " + expectation.field +
                    " (it prints " + PrintedFields(*checked) + ")";
            return false;
        }
        // Compares names only, so text=null and text~ on one line count as text given twice.
        for (const Expectation& earlier : expectations) {
            if (earlier.field == expectation.field) {
                error = "expect: " + expectation.field + " is given twice (\"" +
                        Shown(earlier.written) + "\", then \"" + Shown(word) + "\")";
                return false;
            }
        }
        if (holds) {
            // text~ takes the rest of the line: each word after it must be in the text.
            std::string rest = word.substr(tilde + 1);
            std::string more;
            // Empties the stream, so the loop ends after this field and text~ is the line's last.
            // For "text~unit 3 halted" rest is "unit" and more is " 3 halted", which gives three
            // words.
            std::getline(in, more);
            std::istringstream held(rest + " " + more);
            for (std::string one; held >> one;)
                expectation.words.push_back(one);
            if (expectation.words.empty()) {
                error = "expect: text~ needs the words the text holds";
                return false;
            }
            // more still starts with the blank that parted it from rest, so the message shows the
            // words spaced as typed.
            expectation.written = "text~" + rest + more;
        } else {
            expectation.written = word;
            if (!ParseField(word, expectation, error))
                return false;
        }
        expectations.push_back(std::move(expectation));
    }
    if (expectations.empty()) {
        error = "expect: expected FIELD=VALUE ... or text~WORDS after \"expect\"";
        return false;
    }
    return true;
}

// An empty string means the expectation was met; anything else is what came instead, ready for the
// message.
std::string WhatCame(const Expectation& expectation, const Answer& answer) {
    const std::string& field = expectation.field;
    // Checked first: without a result, each field counts as unmet, text=null included.
    if (!answer.resulted)
        return "no result";
    if (field == "result")
        return answer.result == expectation.number ? "" : "result=" + std::to_string(answer.result);
    if (field == "text") {
        const std::string came =
            answer.hasText ? "text=" + Quoted(answer.text.c_str()) : "text=null";
        if (expectation.words.empty())
            return answer.hasText ? came : "";
        for (const std::string& word : expectation.words) {
            // A plain substring search from the text's start for each word: "halt" is found in
            // "halted", and the order of the words does not matter.
            if (!answer.hasText || answer.text.find(word) == std::string::npos)
                return came;
        }
        return "";
    }
    if (field == "state") {
        if (answer.state.empty())
            return "no state";
        return answer.state == expectation.state ? "" : "state=" + answer.state;
    }
    const auto came = answer.fields.find(field);
    if (came == answer.fields.end())
        return "no " + field;
    // The numbers are compared, but the message gives the field in the form the answer holds for
    // showing.
    return came->second.value == expectation.number ? "" : field + "=" + came->second.shown;
}

void ExpectTally::Check(const std::string& source, const ScriptLine& line,
                        const std::string& checked, const Answer& answer) {
    // Goes on after an unmet expectation, so one line can report several.
    for (const Expectation& expectation : line.expectations) {
        // Counts met and unmet alike, as the total in Status's "1 of 3 expectations not met".
        ++checked_;
        const std::string came = WhatCame(expectation, answer);
        if (came.empty())
            continue;
        // After the transcript so far, so that a terminal shows the two in order.
        FlushOutput();
        std::fprintf(stderr, "%s:%s: %s: expected %s, came %s\n", source.c_str(),
                     std::to_string(line.number).c_str(), Shown(checked).c_str(),
                     Shown(expectation.written).c_str(), came.c_str());
        std::fflush(stderr);
        ++unmet_;
    }
}

// An earlier failure outranks unmet expectations: only a status of kExitDone turns into
// kExitUnmet, and only then is the tally printed.
int ExpectTally::Status(int status) const {
    if (status != kExitDone || unmet_ == 0)
        return status;
    std::fprintf(stderr, "rovik: %zu of %zu expectations not met\n", unmet_, checked_);
    return kExitUnmet;
}

std::string ExpectFieldsHelp() {
    return FieldNames();
}

} // namespace rovik
