// Tab completion in libedit's line editing at the prompt, answered by CompletionsAt.
#include "prompt/Completion.h"

#ifdef ROVIK_HAVE_LIBEDIT
#include <editline/readline.h>

#include <cstdlib>
#include <cstring>
#endif

namespace rovik {

namespace {

const OperationSpec* operationToCheck = nullptr; // by an expect line typed now

} // namespace

void SetOperationToCheck(const OperationSpec* operation) {
    operationToCheck = operation;
}

#ifdef ROVIK_HAVE_LIBEDIT
namespace {

char* MallocCopy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::size_t CommonLength(const std::vector<std::string>& candidates) {
    std::size_t length = candidates[0].size();
    for (const std::string& candidate : candidates) {
        std::size_t same = 0;
        while (same < length && same < candidate.size() && candidate[same] == candidates[0][same])
            ++same;
        length = same;
    }
    return length;
}

// libedit's hook for the word from `start` to the cursor `end`: null for no completion, or a
// list that libedit frees, of what replaces the word (the candidates' common start) and then
// the candidates. Called from C: nothing may be thrown through it.
char** Complete(const char*, int start, int end) noexcept {
    rl_attempted_completion_over = 1;      // never file names in place of ours
    rl_completion_append_character = '\0'; // the candidates end in what follows them
    try {
        if (start < 0 || end < start)
            return nullptr;
        const Completion completion = CompletionsAt(
            Operations(), std::string_view(rl_line_buffer, static_cast<std::size_t>(end)),
            static_cast<std::size_t>(end), operationToCheck);
        // libedit replaces the word it found itself; both break words at blanks and '='.
        if (completion.candidates.empty() || completion.start != static_cast<std::size_t>(start))
            return nullptr;
        const std::vector<std::string>& candidates = completion.candidates;
        char** matches = static_cast<char**>(std::calloc(candidates.size() + 2, sizeof(char*)));
        if (matches == nullptr)
            return nullptr;
        matches[0] = MallocCopy(candidates[0].substr(0, CommonLength(candidates)));
        for (std::size_t i = 0; i < candidates.size(); ++i)
            matches[i + 1] = MallocCopy(candidates[i]);
        for (std::size_t i = 0; i <= candidates.size(); ++i) {
            if (matches[i] == nullptr) {
                for (std::size_t j = 0; j <= candidates.size(); ++j)
                    std::free(matches[j]);
                std::free(matches);
                return nullptr;
            }
        }
        return matches;
    } catch (...) {
        return nullptr;
    }
}

} // namespace
#endif

void InstallPromptCompletion() {
#ifdef ROVIK_HAVE_LIBEDIT
    rl_attempted_completion_function = Complete;
    rl_basic_word_break_characters = " \t=";
#endif
}

} // namespace rovik
