// help, help NAME and the "did you mean" hints of script errors.
#include "script/OperationHelp.h"

#include "common/NearNames.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace rovik {

namespace {

// Help text is built on demand from the table Operations() returns and from the small keyword
// table here, so both the overview and the details follow those tables. A "help" line goes through
// ParseHelpTopic, which checks the topic, and later HelpText, which picks the overview, a
// keyword's text or an operation's detail. The error builders take a different path: they gather
// candidate names, let DidYouMean choose the near ones, and return a finished message. Nothing
// here prints or keeps state between calls.
constexpr std::size_t kMostHinted = 2;     // names a hint offers
constexpr std::size_t kScreenColumns = 80; // of the screen help is written for
constexpr std::size_t kNameColumn = 31;    // the longest name and a blank, in the overview

// "values: break=1 watch=2 count=3, or numbers 0 to 4294967295".
std::string ValuesText(const ArgumentSpec& argument) {
    // A flag is written as yes or no, so it gets no number range.
    if (argument.type == ValueType::kFlag)
        return "values: yes or no";
    std::string text = "values: ";
    const std::vector<NamedValue> named = NamedValues(argument);
    for (const NamedValue& value : named)
        text += value.name + '=' + std::to_string(value.value) + ' ';
    // The loop leaves a blank after the last name. Turning it into a comma gives "break=1 watch=2
    // count=3," and the " or " below then joins the range. Without names the text goes straight on
    // to "numbers".
    if (!named.empty())
        text.back() = ',';
    return text + (named.empty() ? "" : " or ") + "numbers " + RangeText(argument.type);
}

// The text's words in lines of at most kScreenColumns, each begun with `indent`.
std::string Wrapped(const std::string& text, const std::string& indent) {
    // Reading by words drops the blanks and newlines of the source text, so string literals may be
    // joined freely as long as a blank separates their words.
    std::istringstream words(text);
    std::string wrapped, line;
    for (std::string word; words >> word;) {
        // The 1 is the blank before the word. With an indent of 6 and 60 characters on the line, a
        // word of 13 still fits (80) and one of 14 starts a new line. A word too long for any line
        // stands alone and runs over, because an empty line takes its first word untested.
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > kScreenColumns) {
            wrapped += indent + line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line is still pending when the words run out. Text without words gives an empty
    // string, not a bare indent.
    return line.empty() ? wrapped : wrapped + indent + line + '\n';
}

// Kept as a function that the keyword table points to, so the text is put together when asked for.
// The field names come from ExpectFieldsHelp, which saves keeping a second list here.
std::string ExpectHelpText() {
    return "expect: Checks the answer of the operation on the latest line before it.\n"
           "  FIELD=VALUE ...\n" +
           Wrapped("a field that operation prints (\"help NAME\" says which) and the value it "
                   "must have; fields: " +
                       ExpectFieldsHelp(),
                   "      ") +
           Wrapped("values: numbers as the operations take them, state=halted or "
                   "state=running, text=null for no error text",
                   "      ") +
           "  text~WORDS\n"
           "      the error text holds each of the words, the rest of the line\n" +
           Wrapped("A field that is not met is named on standard error with its line; the "
                   "session goes on, and ends with the exit status 3.",
                   "  ");
}

// A word that starts a line without being an operation of the table, listed by "help" in
// its group before an operation (at the group's end when it names none of the group's).
struct Keyword {
    const char* name;
    const char* group;
    const char* before;
    const char* summary;
    // Builds the detail that "help NAME" prints for the keyword.
    std::string (*text)();
};

// The names are read as C strings, so the characters behind kExpectWord must end in a zero.
// "before" has to match an operation's name exactly; otherwise the keyword moves to the end of its
// group.
const Keyword kKeywords[] = {
    {kExpectWord.data(), kSessionGroup, "help", "Checks the answer of the operation before it.",
     ExpectHelpText},
};

// Compares contents, not pointers, and returns null for a word that is no keyword. The pointer is
// into the static table and stays valid.
const Keyword* FindKeyword(std::string_view name) {
    for (const Keyword& keyword : kKeywords) {
        if (name == keyword.name)
            return &keyword;
    }
    return nullptr;
}

std::string Entry(std::string_view name, const char* summary) {
    std::string entry = "  " + std::string(name);
    // Summaries start at column 33: two blanks of indent and 31 for the name. A name of 30
    // characters just fits with its blank; a longer one pushes its summary right but keeps one
    // blank between them.
    entry.resize(std::max(entry.size() + 1, kNameColumn + 2), ' ');
    return entry + summary + '\n';
}

std::string GroupOf(const char* group) {
    return group != nullptr ? group : "Other operations";
}

// A line per operation and keyword under the heading of its group, the groups in the order
// the table first names them.
std::string OverviewText() {
    // A vector searched in order, not a set, because a set would sort the headings and lose the
    // table's order.
    std::vector<std::string> groups;
    const auto add = [&](const std::string& group) {
        if (std::find(groups.begin(), groups.end(), group) == groups.end())
            groups.push_back(group);
    };
    for (const OperationSpec& operation : Operations())
        add(GroupOf(operation.group));
    // Added after the operations, so a keyword's group that no operation uses still gets a
    // heading, at the end.
    for (const Keyword& keyword : kKeywords)
        add(keyword.group);
    std::string text = "One operation a line: NAME [ARGUMENT=VALUE ...] [null]; '#' starts a "
                       "comment.\n\"help NAME\" tells one's arguments and the values they take.\n";
    for (const std::string& group : groups) {
        text += group + '\n';
        // Marks the keywords already placed in this group, so that the closing listBefore(nullptr)
        // does not show them twice.
        std::vector<bool> listed(std::size(kKeywords), false);
        const auto listBefore = [&](const char* name) {
            for (std::size_t i = 0; i < std::size(kKeywords); ++i) {
                const Keyword& keyword = kKeywords[i];
                // A null name matches whatever is left in the group. For "The session", expect is
                // placed when the loop reaches help, and the closing call then finds nothing to
                // add.
                if (listed[i] || keyword.group != group ||
                    (name != nullptr && std::string_view(name) != keyword.before))
                    continue;
                text += Entry(keyword.name, keyword.summary);
                listed[i] = true;
            }
        };
        for (const OperationSpec& operation : Operations()) {
            if (GroupOf(operation.group) != group)
                continue;
            listBefore(operation.name);
            text += Entry(operation.name,
                          operation.summary != nullptr ? operation.summary : operation.help);
        }
        listBefore(nullptr);
    }
    return text;
}

} // namespace

std::vector<std::string_view> KeywordNames() {
    std::vector<std::string_view> names;
    for (const Keyword& keyword : kKeywords)
        names.emplace_back(keyword.name);
    return names;
}

// The views point at names held by the two tables, which outlive the result.
std::vector<std::string_view> LineWords() {
    std::vector<std::string_view> words = OperationNames(Operations());
    for (const std::string_view keyword : KeywordNames())
        words.push_back(keyword);
    return words;
}

bool ParseHelpTopic(std::istream& words, Arguments& arguments, std::string& error) {
    std::string word;
    // A bare "help" leaves the topic as it was, and an empty topic makes HelpText give the
    // overview.
    if (!(words >> word))
        return true;
    // Tested before the lookup, so that "unit=3" is reported as an argument and not as an unknown
    // operation.
    if (word.find('=') != std::string::npos) {
        error = "help: unexpected \"" + Shown(word) + "\", it takes an operation's name";
        return false;
    }
    if (FindOperationIn(Operations(), word) == nullptr && FindKeyword(word) == nullptr) {
        error = "help: " + UnknownOperation(word);
        return false;
    }
    // Set before the check for a second word, so after a false return the topic may already be
    // filled in: "help run halt" fails with topic "run".
    arguments.topic = word;
    if (words >> word) {
        error = "help: unexpected \"" + Shown(word) + "\", it takes one operation's name";
        return false;
    }
    return true;
}

std::string HelpText(const std::string& topic) {
    if (topic.empty())
        return OverviewText();
    // Keywords are looked up first and would hide an operation of the same name. A topic found in
    // neither table gives an empty string; ParseHelpTopic turns such topics down beforehand.
    if (const Keyword* keyword = FindKeyword(topic))
        return keyword->text();
    const OperationSpec* operation = FindOperationIn(Operations(), topic);
    return operation != nullptr ? OperationHelpText(*operation) : std::string();
}

std::string OperationHelpText(const OperationSpec& operation) {
    std::string text = std::string(operation.name) + ": " + operation.help + '\n';
    // The topic of help is read by ParseHelpTopic and is not in its argument list, so it is
    // described by hand here and kept out of "no arguments" below.
    if (IsHelp(operation)) {
        text += "  NAME (optional)\n"
                "      an operation, or expect: its arguments, their values, defaults and "
                "ranges\n";
    }
    for (const ArgumentSpec& argument : operation.arguments) {
        text += "  " + std::string(argument.name) + " (";
        text += argument.defaultValue == nullptr ? std::string("required")
                                                 : "default " + std::string(argument.defaultValue);
        text += ")\n";
        if (argument.help != nullptr)
            text += "      " + std::string(argument.help) + '\n';
        text += "      " + ValuesText(argument) + '\n';
    }
    if (operation.nullHelp != nullptr)
        text +=
            "  null\n      a null pointer in place of " + std::string(operation.nullHelp) + '\n';
    if (operation.arguments.empty() && operation.nullHelp == nullptr && !IsHelp(operation))
        text += "  no arguments\n";
    // The list is separated by blanks: "result text unit" becomes "result, text, unit". An
    // operation that prints no result has an empty list and gets no such line.
    if (!operation.prints.empty()) {
        std::istringstream printed(operation.prints);
        std::string fields;
        for (std::string field; printed >> field;)
            fields += (fields.empty() ? "" : ", ") + field;
        text += "  prints " + fields + ": the fields an expect line after it checks\n";
    }
    return text;
}

std::string DidYouMean(std::string_view name, const std::vector<std::string_view>& candidates,
                       std::string_view before) {
    // The order of the near names decides which two survive the cut below.
    std::vector<std::string> near = NearNames(name, candidates);
    if (near.empty())
        return std::string();
    if (near.size() > kMostHinted)
        near.resize(kMostHinted);
    std::string hint = ", did you mean " + std::string(before) + near[0];
    if (near.size() > 1)
        hint += " or " + std::string(before) + near[1];
    return hint + '?';
}

std::string UnknownOperation(const std::string& name) {
    return "unknown operation \"" + Shown(name) + "\"" + DidYouMean(name, LineWords()) +
           " (\"help\" lists them)";
}

std::string ValueHint(const ArgumentSpec& argument, const std::string& value) {
    const std::vector<NamedValue> named = NamedValues(argument);
    // These views point into `named`, which therefore has to live until DidYouMean has returned
    // its own string.
    std::vector<std::string_view> names;
    for (const NamedValue& one : named)
        names.emplace_back(one.name);
    return DidYouMean(value, names, std::string(argument.name) + '=');
}

std::string UnexpectedWord(const OperationSpec& operation, const std::string& word) {
    const std::string error = operation.name + std::string(": unexpected \"") + Shown(word) + "\"";
    if (operation.arguments.empty() && operation.nullHelp == nullptr)
        return error + ", it takes no arguments";
    // Compares just the part before '=', so "adress=5" is matched as "adress". Without a '=' the
    // whole word is used.
    return error + DidYouMean(word.substr(0, word.find('=')), ArgumentWords(operation)) +
           " (\"help " + operation.name + "\" lists its arguments)";
}

} // namespace rovik
