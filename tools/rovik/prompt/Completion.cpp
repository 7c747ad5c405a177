// The completions of a prompt line's word at the cursor, from the operation table.
#include "prompt/Completion.h"

#include "script/TableNames.h"

#include <algorithm>
#include <set>

namespace rovik {

namespace {

// Works out what may be typed at the cursor from the text before it alone. CompletionsAt splits
// that text at its last blank into earlier words and the word being typed; the first earlier word
// decides whether operations, expect fields or an operation's arguments are offered. Once the word
// holds "=", start moves past it and only values are offered. The helpers pass views of the line
// and the table around, and candidates are copied into strings of their own, so a Completion
// outlives the line.
constexpr std::string_view kBlanks = " \t";

// An empty prefix fits everything, so Tab after a blank offers the whole list. A text shorter than
// the prefix compares unequal, as substr stops at its end.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The words are views into text, which must outlive them. Runs of blanks count as one, so no word
// is empty.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t at = text.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        // The last word has no blank after it: npos becomes the text's size, and the search from
        // there then ends the loop.
        const std::size_t end = std::min(text.find_first_of(kBlanks, at), text.size());
        words.push_back(text.substr(at, end - at));
        at = text.find_first_not_of(kBlanks, end);
    }
    return words;
}

// What a line starts with: the operations, then expect.
void AddLineWords(const std::vector<OperationSpec>& operations, std::string_view prefix,
                  Completion& completion) {
    std::vector<std::string_view> words = OperationNames(operations);
    words.push_back(kExpectWord);
    for (const std::string_view name : words) {
        if (StartsWith(name, prefix))
            completion.candidates.push_back(std::string(name) + ' ');
    }
}

// After expect: the fields the operation checked prints, each with its "=" (text with "~" as
// well), then the names of a field's values: the run states, text's null. Nothing among the
// words of text~, which take the rest of the line.
void AddExpectFields(const OperationSpec* checked, const std::vector<std::string_view>& earlier,
                     std::string_view word, Completion& completion) {
    if (checked == nullptr)
        return;
    // earlier[0] is "expect" itself, so the fields start at 1.
    for (std::size_t i = 1; i < earlier.size(); ++i) {
        if (StartsWith(earlier[i], "text~"))
            return;
    }
    const std::vector<std::string_view> fields = Words(checked->prints);
    const auto prints = [&](std::string_view field) {
        return std::find(fields.begin(), fields.end(), field) != fields.end();
    };
    const std::size_t equals = word.find('=');
    if (equals != std::string_view::npos) {
        // Only the value is replaced: in "expect state=ha" the word starts at 7 and its "=" is at
        // 5 within it, so start becomes 13 and "halted " goes there. Complete drops an answer
        // whose start differs from libedit's, which also breaks at "=".
        completion.start += equals + 1;
        const std::string_view field = word.substr(0, equals);
        std::vector<std::string_view> values;
        if (field == "state" && prints(field))
            values = {"halted", "running"};
        else if (field == "text" && prints(field))
            values = {kNullWord};
        for (const std::string_view value : values) {
            if (StartsWith(value, word.substr(equals + 1)))
                completion.candidates.push_back(std::string(value) + ' ');
        }
        // A word with "=" is past its field name, so field names are not tried even when no value
        // fits.
        return;
    }
    std::set<std::string_view> given;
    // Cut at "=", so that "unit=2" takes unit off the list.
    for (std::size_t i = 1; i < earlier.size(); ++i)
        given.insert(earlier[i].substr(0, earlier[i].find('=')));
    for (const std::string_view field : fields) {
        if (given.count(field) != 0)
            continue;
        std::vector<std::string> written = {std::string(field) + '='};
        if (field == "text")
            written.push_back("text~");
        for (const std::string& candidate : written) {
            if (StartsWith(candidate, word))
                completion.candidates.push_back(candidate);
        }
    }
}

} // namespace

Completion CompletionsAt(const std::vector<OperationSpec>& operations, std::string_view line,
                         std::size_t cursor, const OperationSpec* checked) {
    // What follows the cursor plays no part, and a cursor beyond the line counts as its end.
    const std::string_view before = line.substr(0, std::min(cursor, line.size()));
    Completion completion;
    if (before.find('#') != std::string_view::npos)
        return completion;
    const std::size_t blank = before.find_last_of(kBlanks);
    // After a blank the word is empty and start is the cursor.
    completion.start = blank == std::string_view::npos ? 0 : blank + 1;
    const std::string_view word = before.substr(completion.start);
    const std::vector<std::string_view> earlier = Words(before.substr(0, completion.start));
    if (earlier.empty()) {
        AddLineWords(operations, word, completion);
        return completion;
    }
    if (earlier[0] == kExpectWord) {
        AddExpectFields(checked, earlier, word, completion);
        return completion;
    }
    const OperationSpec* operation = FindOperationIn(operations, earlier[0]);
    if (operation == nullptr)
        return completion;
    if (IsHelp(*operation)) {
        // help takes one name: nothing is offered for a second.
        if (earlier.size() == 1)
            AddLineWords(operations, word, completion);
        return completion;
    }
    const std::size_t equals = word.find('=');
    if (equals != std::string_view::npos) {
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
    std::set<std::string_view> given;
    // A word without "=" goes in whole (npos takes it all), so a bare null is not offered again
    // either.
    for (std::size_t i = 1; i < earlier.size(); ++i)
        given.insert(earlier[i].substr(0, earlier[i].find('=')));
    for (const std::string_view name : ArgumentWords(*operation)) {
        // The null word stands alone and is finished with a blank; a name still needs its value
        // right after "=".
        if (given.count(name) == 0 && StartsWith(name, word))
            completion.candidates.push_back(std::string(name) + (name == kNullWord ? " " : "="));
    }
    return completion;
}

} // namespace rovik
