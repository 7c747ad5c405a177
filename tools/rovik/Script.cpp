#include "Script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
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

bool ParseInteger(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    if (errno == ERANGE && text.find("0x") != std::string::npos) {
        // Large unsigned hexadecimal values: read as unsigned, kept in the same bits.
        errno = 0;
        value = static_cast<long long>(std::strtoull(text.c_str(), &end, 0));
    }
    return errno == 0 && end != nullptr && *end == '\0';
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

// Looks the value up among "name=number" pairs.
bool ParseName(const char* names, const std::string& text, long long& value) {
    std::istringstream pairs(names);
    std::string pair;
    while (pairs >> pair) {
        const auto equals = pair.find('=');
        if (pair.substr(0, equals) == text)
            return ParseInteger(pair.substr(equals + 1), value);
    }
    return false;
}

std::string Expected(const ArgumentSpec& spec) {
    std::string expected = spec.name;
    expected += '=';
    if (spec.flag)
        return expected + "yes|no";
    if (spec.names == nullptr)
        return expected + "NUMBER";
    std::istringstream pairs(spec.names);
    std::string pair, alternatives;
    while (pairs >> pair)
        alternatives += pair.substr(0, pair.find('=')) + '|';
    return expected + alternatives + "NUMBER";
}

bool ParseValue(const ArgumentSpec& spec, const std::string& text, long long& value) {
    if (spec.flag)
        return ParseFlag(text, value);
    return (spec.names != nullptr && ParseName(spec.names, text, value)) ||
           ParseInteger(text, value);
}

const OperationSpec* FindOperation(const std::string& name) {
    for (const OperationSpec& operation : Operations()) {
        if (name == operation.name)
            return &operation;
    }
    return nullptr;
}

} // namespace

bool ParseLine(const std::string& text, int number, ScriptLine& line, std::string& error) {
    line = ScriptLine{};
    line.number = number;
    line.text = Trim(text.substr(0, text.find('#')));
    if (line.text.empty())
        return true;
    std::istringstream words(line.text);
    std::string name;
    words >> name;
    line.operation = FindOperation(name);
    if (line.operation == nullptr) {
        error = "unknown operation \"" + name + "\" (\"help\" lists them)";
        return false;
    }
    const OperationSpec& operation = *line.operation;
    std::string word;
    while (words >> word) {
        if (word == "null" && operation.nullHelp != nullptr) {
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
            error = operation.name + std::string(": unexpected \"") + word + "\"";
            if (operation.arguments.empty() && operation.nullHelp == nullptr)
                error += ", it takes no arguments";
            else
                error += " (\"help " + std::string(operation.name) + "\" lists its arguments)";
            return false;
        }
        long long value = 0;
        if (!ParseValue(*spec, word.substr(equals + 1), value)) {
            error = operation.name + std::string(": expected ") + Expected(*spec) + ", not \"" +
                    word + "\"";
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

std::string HelpText() {
    std::ostringstream help;
    help << "One operation per line: NAME [ARGUMENT=VALUE ...]; '#' starts a comment.\n"
            "Values are numbers (decimal or 0x hexadecimal), yes/no, or the names shown.\n";
    for (const OperationSpec& operation : Operations()) {
        help << "\n  " << operation.name;
        for (const ArgumentSpec& spec : operation.arguments) {
            help << ' ' << (spec.defaultValue != nullptr ? "[" : "") << Expected(spec);
            if (spec.defaultValue != nullptr)
                help << ", default " << spec.defaultValue << ']';
        }
        if (operation.nullHelp != nullptr)
            help << " [null]";
        help << "\n      " << operation.help << '\n';
        for (const ArgumentSpec& spec : operation.arguments) {
            if (spec.help != nullptr)
                help << "      " << spec.name << ": " << spec.help << '\n';
        }
        if (operation.nullHelp != nullptr)
            help << "      null: " << operation.nullHelp << '\n';
    }
    return help.str();
}

} // namespace rovik
