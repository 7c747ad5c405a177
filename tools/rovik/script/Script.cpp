// The session scripts' line parser: words checked against the operation table and converted.
#include "script/Script.h"
#include "script/OperationHelp.h"
#include "script/ScriptLimits.h"
#include "script/TableNames.h"

#include <limits>
#include <map>
#include <sstream>

namespace rovik {

namespace {

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

struct Limits {
    long long lowest;
    unsigned long long highest;
};

Limits LimitsOf(ValueType type) {
    switch (type) {
    case ValueType::kInt:
        return {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    case ValueType::kUnsigned:
        return {0, std::numeric_limits<unsigned>::max()};
    case ValueType::kUnsignedLongLong:
    case ValueType::kFlag:
        break;
    }
    return {0, std::numeric_limits<unsigned long long>::max()};
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 16;
}

bool ParseFlag(const std::string& text, long long& value) {
    if (text == "yes" || text == "true" || text == "on" || text == "1") {
        value = 1;
        return true;
    }
    if (text == "no" || text == "false" || text == "off" || text == "0") {
        value = 0;
        return true;
    }
    return false;
}

std::string Expected(const ArgumentSpec& spec) {
    std::string expected = spec.name;
    expected += '=';
    if (spec.type == ValueType::kFlag)
        return expected + "yes|no";
    for (const NamedValue& named : spec.names)
        expected += named.name + '|';
    return expected + "NUMBER";
}

NumberRead ParseValue(const ArgumentSpec& spec, const std::string& text, long long& value) {
    if (spec.type == ValueType::kFlag)
        return ParseFlag(text, value) ? NumberRead::kValue : NumberRead::kNotANumber;
    if (const NamedValue* named = FindNamedValue(spec.names, text)) {
        value = named->value;
        return NumberRead::kValue;
    }
    return ReadNumber(text, spec.type, value);
}

const OperationSpec* FindOperation(const std::string& name) {
    for (const OperationSpec& operation : Operations()) {
        if (name == operation.name)
            return &operation;
    }
    return nullptr;
}

// Parses line.text, which holds no comment and no surrounding blanks.
bool ParseWords(ScriptLine& line, const OperationSpec* checked, std::string& error) {
    std::istringstream words(line.text);
    std::string name;
    words >> name;
    if (name == kExpectWord) {
        std::string rest;
        std::getline(words, rest);
        return ParseExpectations(rest, checked, line.expectations, error);
    }
    line.operation = FindOperation(name);
    if (line.operation == nullptr) {
        error = UnknownOperation(name);
        return false;
    }
    const OperationSpec& operation = *line.operation;
    if (IsHelp(operation))
        return ParseHelpTopic(words, line.arguments, error);
    std::map<std::string, std::string> given; // each argument's word, by name
    std::string word;
    while (words >> word) {
        if (word == "null" && operation.nullHelp != nullptr) {
            if (line.arguments.null) {
                error = operation.name + std::string(": null is given twice");
                return false;
            }
            line.arguments.null = true;
            continue;
        }
        const auto equals = word.find('=');
        const ArgumentSpec* spec = nullptr;
        for (const ArgumentSpec& candidate : operation.arguments) {
            if (word.substr(0, equals) == candidate.name)
                spec = &candidate;
        }
        if (spec == nullptr || equals == std::string::npos) {
            error = UnexpectedWord(operation, word);
            return false;
        }
        const auto earlier = given.find(spec->name);
        if (earlier != given.end()) {
            error = operation.name + std::string(": ") + spec->name + " is given twice (\"" +
                    Shown(earlier->second) + "\", then \"" + Shown(word) + "\")";
            return false;
        }
        given[spec->name] = word;
        long long value = 0;
        const std::string valueText = word.substr(equals + 1);
        switch (ParseValue(*spec, valueText, value)) {
        case NumberRead::kValue:
            break;
        case NumberRead::kNotANumber:
            error = operation.name + std::string(": expected ") + Expected(*spec) + ", not \"" +
                    Shown(word) + "\"" + ValueHint(*spec, valueText);
            return false;
        case NumberRead::kOutOfRange:
            error = operation.name + std::string(": ") + Shown(word) + " is out of range (" +
                    RangeText(spec->type) + ")";
            return false;
        }
        line.arguments.values[spec->name] = value;
    }
    for (const ArgumentSpec& spec : operation.arguments) {
        if (line.arguments.values.count(spec.name) != 0)
            continue;
        if (spec.defaultValue == nullptr) {
            error = operation.name + std::string(": expected ") + Expected(spec);
            return false;
        }
        long long value = 0;
        ParseValue(spec, spec.defaultValue, value);
        line.arguments.values[spec.name] = value;
    }
    return true;
}

} // namespace

bool ParseLine(const std::string& text, std::uint64_t number, ScriptLine& line,
               std::string& error) {
    return ParseLine(text, number, nullptr, line, error);
}

bool ParseLine(const std::string& text, std::uint64_t number, const OperationSpec* checked,
               ScriptLine& line, std::string& error) {
    line = ScriptLine{};
    line.number = number;
    const std::size_t length = !text.empty() && text.back() == '\r' ? text.size() - 1 : text.size();
    if (length > kMaxLineLength) {
        line.text = Shown(text);
        error = std::string(kLineTooLong) + " (" + std::to_string(length) + " bytes, at most " +
                std::to_string(kMaxLineLength) + ")";
        return false;
    }
    line.text = Trim(text.substr(0, text.find('#')));
    if (line.text.empty() || ParseWords(line, checked, error))
        return true;
    line.text = Shown(line.text);
    return false;
}

NumberRead ReadNumber(const std::string& text, ValueType type, long long& value) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        at = 1;
    unsigned base = 10;
    if (text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    if (at == text.size())
        return NumberRead::kNotANumber;
    // Every digit is read, also past the largest value, so that a word that is no number
    // is never called out of range.
    constexpr unsigned long long kMost = std::numeric_limits<unsigned long long>::max();
    unsigned long long magnitude = 0;
    bool tooLarge = false;
    for (; at < text.size(); ++at) {
        const unsigned digit = static_cast<unsigned>(DigitValue(text[at]));
        if (digit >= base)
            return NumberRead::kNotANumber;
        if (magnitude > (kMost - digit) / base)
            tooLarge = true;
        else
            magnitude = magnitude * base + digit;
    }
    const Limits limits = LimitsOf(type);
    const unsigned long long lowestMagnitude =
        limits.lowest < 0 ? 0ULL - static_cast<unsigned long long>(limits.lowest) : 0;
    if (tooLarge || (negative ? magnitude > lowestMagnitude : magnitude > limits.highest))
        return NumberRead::kOutOfRange;
    // Negative values are at least int's lowest; an unsigned long long one keeps its bits.
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return NumberRead::kValue;
}

std::string RangeText(ValueType type) {
    const Limits limits = LimitsOf(type);
    return std::to_string(limits.lowest) + " to " + std::to_string(limits.highest);
}

} // namespace rovik
