// The names of the operation table: operations, argument words, value names.
#include "script/TableNames.h"

namespace rovik {

// A flag's spec needs no names of its own, since yes and no are supplied here whatever its `names`
// holds. The result is a fresh vector, so it must outlive any pointer FindNamedValue takes from
// it.
std::vector<NamedValue> NamedValues(const ArgumentSpec& argument) {
    if (argument.type == ValueType::kFlag)
        return {{"yes", 1}, {"no", 0}};
    return argument.names;
}

// Compares whole names, case included. The pointer leads into `names` itself, so it dies with that
// vector or when the vector grows.
const NamedValue* FindNamedValue(const std::vector<NamedValue>& names, std::string_view name) {
    for (const NamedValue& named : names) {
        if (named.name == name)
            return &named;
    }
    return nullptr;
}

std::string NameOfValue(const std::vector<NamedValue>& names, long long value) {
    for (const NamedValue& named : names) {
        if (named.value == value)
            return named.name;
    }
    return std::to_string(value);
}

// The views refer to the characters behind each spec's `name` and copy nothing, so those texts
// must outlive the result.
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

// The conversion to string_view makes this compare characters; two plain char pointers would
// compare addresses.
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
