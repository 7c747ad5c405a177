// The names of the operation table: operations, argument words, value names.
#include "script/TableNames.h"

#include <sstream>

namespace rovik {

std::vector<NamedValue> NamedValues(const ArgumentSpec& argument) {
    if (argument.type == ValueType::kFlag)
        return {{"yes", "1"}, {"no", "0"}};
    std::vector<NamedValue> values;
    if (argument.names == nullptr)
        return values;
    std::istringstream pairs(argument.names);
    std::string pair;
    while (pairs >> pair) {
        const auto equals = pair.find('=');
        values.push_back({pair.substr(0, equals),
                          equals == std::string::npos ? std::string() : pair.substr(equals + 1)});
    }
    return values;
}

std::vector<std::string_view> OperationNames(const std::vector<OperationSpec>& operations) {
    std::vector<std::string_view> names;
    for (const OperationSpec& operation : operations)
        names.emplace_back(operation.name);
    return names;
}

std::vector<std::string_view> ArgumentWords(const OperationSpec& operation) {
    std::vector<std::string_view> words;
    for (const ArgumentSpec& argument : operation.arguments)
        words.emplace_back(argument.name);
    if (operation.nullHelp != nullptr)
        words.push_back(kNullWord);
    return words;
}

bool IsHelp(const OperationSpec& operation) {
    return std::string_view(operation.name) == "help";
}

const OperationSpec* FindOperationIn(const std::vector<OperationSpec>& operations,
                                     std::string_view name) {
    for (const OperationSpec& operation : operations) {
        if (name == operation.name)
            return &operation;
    }
    return nullptr;
}

} // namespace rovik
