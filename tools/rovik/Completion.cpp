// The completions of a prompt line's word at the cursor, from the operation table.
#include "Completion.h"

#include "TableNames.h"

#include <algorithm>
#include <set>

namespace rovik {

namespace {

// Blanks between words, used both to split the line and to find where the cursor's word begins, so
// the two agree.
constexpr std::string_view kBlanks = " \t";

// substr stops at the end of text, so a text shorter than prefix compares unequal; an empty prefix
// matches every text.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The words are views into text, which must outlive them. Runs of blanks give no empty words, and
// a last word with no blank after it ends at text.size().
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
        words.push_back(text.substr(at, end - at));
        at = text.find_first_not_of(kBlanks, end);
    }
    return words;
}

// The blank after the name lets the next word start at once.
void AddOperations(const std::vector<OperationSpec>& operations, std::string_view prefix,
                   Completion& completion) {
    for (const std::string_view name : OperationNames(operations)) {
        if (StartsWith(name, prefix))
            completion.candidates.push_back(std::string(name) + ' ');
    }
}

} // namespace

// A candidate replaces the text from completion.start to the cursor. The words before that one
// decide what is offered: operation names, help's topic, an argument's values or argument names.
Completion CompletionsAt(const std::vector<OperationSpec>& operations, std::string_view line,
                         std::size_t cursor) {
    const std::string_view before = line.substr(0, std::min(cursor, line.size()));
    Completion completion;
    // A # anywhere before the cursor ends completion with no candidates.
    if (before.find('#') != std::string_view::npos)
        return completion;
    const std::size_t blank = before.find_last_of(kBlanks);
    completion.start = blank == std::string_view::npos ? 0 : blank + 1;
    const std::string_view word = before.substr(completion.start);
    const std::vector<std::string_view> earlier = Words(before.substr(0, completion.start));
    if (earlier.empty()) {
        AddOperations(operations, word, completion);
        return completion;
    }
    const OperationSpec* operation = FindOperationIn(operations, earlier[0]);
    if (operation == nullptr)
        return completion;
    // help takes a single name, so a word after its topic gets nothing.
    if (IsHelp(*operation)) {
        if (earlier.size() == 1)
            AddOperations(operations, word, completion);
        return completion;
    }
    const std::size_t equals = word.find('=');
    if (equals != std::string_view::npos) {
        // Only the value is replaced, so start moves past the equals sign. For "access access=w"
        // start goes from 7 to 14 and the value "w" gives "write ".
        completion.start += equals + 1;
        const std::string_view value = word.substr(equals + 1);
        for (const ArgumentSpec& argument : operation->arguments) {
            if (word.substr(0, equals) != argument.name)
                continue;
            for (const NamedValue& named : NamedValues(argument)) {
                if (StartsWith(named.name, value))
                    completion.candidates.push_back(named.name + ' ');
            }
        }
        return completion;
    }
    // Arguments already on the line are not offered again. A word without an equals sign, such as
    // null, goes in whole.
    std::set<std::string_view> given;
    for (std::size_t i = 1; i < earlier.size(); ++i)
        given.insert(earlier[i].substr(0, earlier[i].find('=')));
    for (const std::string_view name : ArgumentWords(*operation)) {
        if (given.count(name) == 0 && StartsWith(name, word))
            completion.candidates.push_back(std::string(name) + (name == kNullWord ? " " : "="));
    }
    return completion;
}

} // namespace rovik
