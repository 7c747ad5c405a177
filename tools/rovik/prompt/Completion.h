// What Tab at the prompt completes: operation names and expect at the start of a line (and
// after "help"), then the operation's argument names ("kind="), then after "name=" the names
// of the argument's values; after expect, the fields of the operation it checks.
#pragma once

#include "script/Script.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rovik {

struct Completion {
    std::size_t start = 0; // where the word being completed starts in the line
    // Each a whole replacement of the line from start to the cursor, with what follows it: a
    // blank after an operation or a value, nothing after an argument's "=".
    std::vector<std::string> candidates;
};

// The completions of the word that ends at the cursor, in the table's order; none inside a
// comment, after an operation the table does not hold, or for an argument given already.
// After expect, the fields `checked` prints (none when it is null: no operation came before)
// and the names of their values.
Completion CompletionsAt(const std::vector<OperationSpec>& operations, std::string_view line,
                         std::size_t cursor, const OperationSpec* checked = nullptr);

// Line editing at a terminal completes through CompletionsAt on Tab (with libedit; nothing
// otherwise).
void InstallPromptCompletion();
// The operation an expect line typed now would check, for Tab after expect; null when none
// came before.
void SetOperationToCheck(const OperationSpec* operation);

} // namespace rovik
