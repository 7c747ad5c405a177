// Reads the prompt's lines: through libedit at a terminal, plain lines from anything else.
#include "prompt/LineReader.h"

#include "prompt/Completion.h"
#include "script/ScriptLimits.h"

#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

#ifdef ROVIK_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace rovik {

namespace platform = VEKO_KALM::platform;

namespace {

#ifdef ROVIK_HAVE_LIBEDIT
bool editorInterrupted = false; // the last character read for the editor was an interrupt

// libedit's own read of a character blocks in read(2), which an interrupt that comes just
// before it does not end; this one does. -1 ends the line being edited.
int ReadEditorCharacter(std::FILE*) {
    for (;;) {
        char byte = 0;
        std::size_t count = 0;
        switch (platform::ReadStandardInput(&byte, 1, count)) {
        case platform::InputRead::kRead:
            return static_cast<unsigned char>(byte);
        case platform::InputRead::kInterrupted:
            editorInterrupted = true;
            return -1;
        case platform::InputRead::kContinued:
            // Continued after a stop, the terminal in the editor's modes again: the shell has
            // written on it meanwhile. The prompt and the line are drawn again from the start
            // of the terminal's line, which after the shell's own lines is a fresh one.
            std::fputs("\r", stdout);
            rl_forced_update_display();
            continue;
        case platform::InputRead::kEnd:
            return -1;
        }
    }
}
#endif

// A request to end stops the read with the prompt, and what was typed, on the line: the
// message that follows gets a line of its own. (At Ctrl-C the prompt ends the line with "^C".)
void EndTheLineOnARequestToEnd() {
    if (platform::EndRequested() != 0)
        std::fputs("\n", stdout);
}

} // namespace

LineReader::LineReader(bool terminal) : terminal_(terminal) {
    platform::SaveTerminalModes();
    // Ctrl-Z gives the terminal these modes while rovik is stopped; fg gives it the reader's
    // again, and the reader draws its line again (kContinued).
    if (terminal_)
        platform::KeepTerminalModesAcrossStops();
#ifdef ROVIK_HAVE_LIBEDIT
    if (terminal_) {
        rl_getc_function = ReadEditorCharacter;
        // The tool's own handlers answer the signals; libedit's would send each signal on
        // to the whole process group.
        rl_catch_signals = 0;
        InstallPromptCompletion();
        rl_initialize(); // takes both into the editor, which edits if the terminal echoes now
        editing_ = true;
        // Out of line mode for the whole session, not only while a line is edited (libedit
        // keeps the mode it finds): a key typed at any moment, Ctrl-D among them, reaches
        // the editor as it is, rather than the terminal's own line editing and end-of-file
        // mark. The destructor gives the terminal back its saved modes.
        platform::TakeTerminalOutOfLineMode();
    }
#endif
}

LineReader::~LineReader() {
    platform::RestoreTerminalModes();
}

LineReader::Result LineReader::Read(const char* prompt, std::string& line) {
    if (platform::StopRequested())
        return Result::kInterrupted;
#ifdef ROVIK_HAVE_LIBEDIT
    if (editing_) {
        platform::TakeTerminalOutOfLineMode();
        // A line finished (Enter, Ctrl-D) before an interrupt came is a line: the interrupt
        // is for what the line starts.
        editorInterrupted = false;
        char* read = readline(prompt);
        if (editorInterrupted) {
            std::free(read);
            EndTheLineOnARequestToEnd();
            return Result::kInterrupted;
        }
        if (read == nullptr)
            return Result::kEnd;
        line = read;
        std::free(read);
        if (line.size() > kMaxLineLength)
            return Result::kTooLong;
        if (!line.empty())
            add_history(line.c_str());
        return Result::kLine;
    }
#endif
    if (!terminal_)
        return ReadPlain(line);
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    prompt_ = prompt;
    const Result result = ReadPlain(line);
    if (result == Result::kInterrupted)
        EndTheLineOnARequestToEnd();
    return result;
}

// Each byte is searched for the line end once, however long the line grows.
LineReader::Result LineReader::ReadPlain(std::string& line) {
    char buffer[4096];
    for (;;) {
        const std::size_t end = pending_.find('\n', scanned_);
        if (end != std::string::npos) {
            if (end - start_ > kMaxLineLength)
                return Result::kTooLong;
            line.assign(pending_, start_, end - start_);
            start_ = scanned_ = end + 1;
            return Result::kLine;
        }
        scanned_ = pending_.size();
        if (scanned_ - start_ > kMaxLineLength)
            return Result::kTooLong;
        // What the lines returned took is dropped before more is read.
        pending_.erase(0, start_);
        scanned_ -= start_;
        start_ = 0;
        std::size_t count = 0;
        switch (platform::ReadStandardInput(buffer, sizeof(buffer), count)) {
        case platform::InputRead::kRead:
            pending_.append(buffer, count);
            break;
        case platform::InputRead::kContinued:
            // Continued after a stop: the prompt again, where the shell has written meanwhile.
            if (terminal_) {
                std::fputs("\r", stdout);
                std::fputs(prompt_, stdout);
                std::fflush(stdout);
            }
            break;
        case platform::InputRead::kInterrupted:
            // On a terminal the line being typed goes (the terminal drops it too).
            if (terminal_) {
                pending_.clear();
                scanned_ = 0;
            }
            return Result::kInterrupted;
        case platform::InputRead::kEnd:
            if (pending_.empty())
                return Result::kEnd;
            line.swap(pending_);
            pending_.clear();
            scanned_ = 0;
            return Result::kLine;
        }
    }
}

} // namespace rovik
