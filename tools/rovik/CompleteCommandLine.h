// The hidden "rovik --complete WORDS...": what the word at the cursor of a rovik command line
// may be, which the shell's completion (rovik.bash-completion) asks rovik itself.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace rovik {

constexpr const char* kCompleteOption = "--complete";

// WORDS are the command line's words after "rovik", as the shell reads them (quotes
// removed), the last one the word at the cursor, up to it (empty for a new word). Prints
// one answer on standard output:
//   "words" and then a line per candidate, each the whole word completed, ending in what
//           follows it (a blank, or nothing after "=");
//   "files [.EXT ...]": a file name (of those extensions) or a directory;
//   "none": nothing to offer (a number, say).
// The commands and options are those of `app`; a -c line's words are those the prompt's Tab
// completes (CompletionsAt), an expect line checking the -c line's operation before it.
int CompleteCommandLine(const CLI::App& app, const std::vector<std::string>& words);

} // namespace rovik
