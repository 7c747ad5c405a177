// rovik --complete: the candidates for a word of rovik's command line, from the commands'
// own options and the prompt's completion tables.
#include "CompleteCommandLine.h"

#include "common/ExitStatus.h"
#include "prompt/Completion.h"
#include "script/Script.h"

#include <cstdio>
#include <string_view>

namespace rovik {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The files an option's value or a command's argument names, by the command ("" for none)
// and the option's or the argument's name; anything else takes words or nothing.
struct FileArgument {
    std::string_view command;
    std::string_view name;
    const char* extensions;
};
constexpr FileArgument kFileArguments[] = {
    {"", "--module", ".dll .so"},      {"run", "--module", ".dll .so"},
    {"run", "SCRIPT", ".rovik"},       {"check", "MODULE", ".dll .so"},
    {"verify", "MODULE", ".dll .so"},  {"timeline", "LOG", ""},
    {"timeline", "--output", ".html"}, {"timeline", "--json", ".json"},
};

bool PrintFiles(std::string_view command, std::string_view name) {
    for (const FileArgument& argument : kFileArguments) {
        if (argument.command == command && argument.name == name) {
            std::printf("files%s%s\n", *argument.extensions ? " " : "", argument.extensions);
            return true;
        }
    }
    return false;
}

std::string CommandName(const CLI::App& app, const CLI::App& current) {
    return &current == &app ? std::string() : current.get_name();
}

// The option of `current` that `word` names ("--module", "-o"), or null.
const CLI::Option* FindOption(const CLI::App& current, const std::string& word) {
    for (const CLI::Option* option : current.get_options()) {
        if (option->nonpositional() && option->check_name(word))
            return option;
    }
    return nullptr;
}

// A -c line: the prompt's completions of its last word, each written as the whole line. An
// expect line checks the operation of the latest -c line before it that parsed, as at the
// prompt.
void PrintLineCompletions(const std::vector<std::string>& earlierLines, const std::string& line) {
    const OperationSpec* checked = nullptr;
    std::uint64_t number = FirstScriptLine();
    for (const std::string& text : earlierLines) {
        ScriptLine parsed;
        std::string error;
        if (!ParseLine(text, number++, checked, parsed, error))
            checked = nullptr;
        else if (parsed.operation != nullptr)
            checked = parsed.operation;
    }
    const Completion completion = CompletionsAt(Operations(), line, line.size(), checked);
    std::printf("words\n");
    for (const std::string& candidate : completion.candidates)
        std::printf("%s%s\n", line.substr(0, completion.start).c_str(), candidate.c_str());
}

} // namespace

int CompleteCommandLine(const CLI::App& app, const std::vector<std::string>& words) {
    if (words.empty()) {
        std::fprintf(stderr, "rovik: %s takes the words of a command line\n", kCompleteOption);
        return kExitUsage;
    }
    const std::string& word = words.back();
    const CLI::App* current = &app;
    const CLI::Option* pending = nullptr; // an option whose value comes next
    std::vector<std::string> lines;       // the -c lines before the word
    std::size_t positionals = 0;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string& earlier = words[i];
        if (pending != nullptr) {
            if (pending->check_name("-c"))
                lines.push_back(earlier);
            pending = nullptr;
        } else if (StartsWith(earlier, "-") && earlier != "-") {
            const CLI::Option* option = FindOption(*current, earlier);
            if (option != nullptr && option->get_type_size() != 0)
                pending = option;
        } else if (current == &app && positionals == 0 &&
                   !app.get_subcommands(
                           [&](const CLI::App* command) { return command->get_name() == earlier; })
                        .empty()) {
            current = app.get_subcommand(earlier);
        } else {
            ++positionals;
        }
    }

    const std::string command = CommandName(app, *current);
    if (pending != nullptr) {
        if (pending->check_name("-c"))
            PrintLineCompletions(lines, word);
        else if (!PrintFiles(command, pending->get_name()))
            std::printf("none\n");
        return kExitDone;
    }
    if (StartsWith(word, "-")) {
        std::printf("words\n");
        for (const CLI::Option* option : current->get_options()) {
            std::vector<std::string> names;
            for (const std::string& name : option->get_snames())
                names.push_back("-" + name);
            for (const std::string& name : option->get_lnames())
                names.push_back("--" + name);
            for (const std::string& name : names) {
                if (StartsWith(name, word))
                    std::printf("%s \n", name.c_str());
            }
        }
        return kExitDone;
    }
    if (current == &app) {
        // A command, at the place of the first word that is no option's value.
        std::printf("words\n");
        if (positionals == 0) {
            for (const CLI::App* subcommand : app.get_subcommands({})) {
                if (StartsWith(subcommand->get_name(), word))
                    std::printf("%s \n", subcommand->get_name().c_str());
            }
        }
        return kExitDone;
    }
    // The command's argument.
    const std::vector<const CLI::Option*> arguments =
        current->get_options([](const CLI::Option* option) { return option->get_positional(); });
    if (positionals >= arguments.size() ||
        !PrintFiles(command, arguments[positionals]->get_name(true)))
        std::printf("none\n");
    return kExitDone;
}

} // namespace rovik
