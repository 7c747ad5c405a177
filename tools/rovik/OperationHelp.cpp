// help NAME and the "did you mean" hints of script errors.
#include "OperationHelp.h"

#include "NearNames.h"

namespace rovik {

namespace {

constexpr std::size_t kMostHinted = 2; // names a hint offers

// "values: break=1 watch=2 count=3, or numbers 0 to 4294967295".
std::string ValuesText(const ArgumentSpec& argument) {
    // A flag has no numeric range to show, so it returns before the range is added.
    if (argument.type == ValueType::kFlag)
        return "values: yes or no";
    std::string text = "values: ";
    const std::vector<NamedValue> named = NamedValues(argument);
    for (const NamedValue& value : named)
        text += value.name + '=' + value.number + ' ';
    // Each named value left a blank behind it, and the last blank becomes the comma before " or
    // numbers". Without named values that blank belongs to "values: " and must stay.
    if (!named.empty())
        text.back() = ',';
    return text + (named.empty() ? "" : " or ") + "numbers " + RangeText(argument.type);
}

} // namespace

// An empty rest of the line succeeds and leaves arguments.topic as it was; Help prints the whole
// list when it is null.
bool ParseHelpTopic(std::istream& words, Arguments& arguments, std::string& error) {
    std::string word;
    if (!(words >> word))
        return true;
    // Tested before the lookup, so "help kind=1" is told what help takes rather than that "kind=1"
    // is an unknown operation.
    if (word.find('=') != std::string::npos) {
        error = "help: unexpected \"" + Shown(word) + "\", it takes an operation's name";
        return false;
    }
    arguments.topic = FindOperationIn(Operations(), word);
    if (arguments.topic == nullptr) {
        error = "help: " + UnknownOperation(word);
        return false;
    }
    // The topic is already set when a second word fails the line, so callers must go by the return
    // value.
    if (words >> word) {
        error = "help: unexpected \"" + Shown(word) + "\", it takes one operation's name";
        return false;
    }
    return true;
}

std::string OperationHelpText(const OperationSpec& operation) {
    std::string text = std::string(operation.name) + ": " + operation.help + '\n';
    // help has no arguments in the table, because ParseHelpTopic reads its word, so its one
    // argument is described here by hand. The "no arguments" test below leaves it out for the same
    // reason.
    if (IsHelp(operation)) {
        text += "  NAME (optional)\n"
                "      an operation: its arguments, their values, defaults and ranges\n";
    }
    for (const ArgumentSpec& argument : operation.arguments) {
        text += "  " + std::string(argument.name) + " (";
        // A null default is what marks an argument as required.
        text += argument.defaultValue == nullptr ? std::string("required")
                                                 : "default " + std::string(argument.defaultValue);
        text += ")\n";
        if (argument.help != nullptr)
            text += "      " + std::string(argument.help) + '\n';
        text += "      " + ValuesText(argument) + '\n';
    }
    // nullHelp is a noun phrase that finishes this sentence, as "the job" does.
    if (operation.nullHelp != nullptr)
        text +=
            "  null\n      a null pointer in place of " + std::string(operation.nullHelp) + '\n';
    if (operation.arguments.empty() && operation.nullHelp == nullptr && !IsHelp(operation))
        text += "  no arguments\n";
    return text;
}

std::string DidYouMean(std::string_view name, const std::vector<std::string_view>& candidates) {
    std::vector<std::string> near = NearNames(name, candidates);
    if (near.empty())
        return std::string();
    // Cuts from the end, so it relies on NearNames putting the nearest names first.
    if (near.size() > kMostHinted)
        near.resize(kMostHinted);
    // Starts with a comma so that callers can append the hint to an error, or append nothing when
    // it is empty.
    std::string hint = ", did you mean " + near[0];
    if (near.size() > 1)
        hint += " or " + near[1];
    return hint + '?';
}

std::string UnknownOperation(const std::string& name) {
    return "unknown operation \"" + Shown(name) + "\"" +
           DidYouMean(name, OperationNames(Operations())) + " (\"help\" lists them)";
}

// Only the part before the equals sign is compared: "adress=5" is looked up as "adress". An
// operation that takes null but no arguments still gets the hint, since null is a word it accepts.
std::string UnexpectedWord(const OperationSpec& operation, const std::string& word) {
    const std::string error = operation.name + std::string(": unexpected \"") + Shown(word) + "\"";
    if (operation.arguments.empty() && operation.nullHelp == nullptr)
        return error + ", it takes no arguments";
    return error + DidYouMean(word.substr(0, word.find('=')), ArgumentWords(operation)) +
           " (\"help " + operation.name + "\" lists its arguments)";
}

} // namespace rovik
