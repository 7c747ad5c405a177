#include "LineReader.h"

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
// libedit's own read of a character blocks in read(2), which an interrupt that comes just
// before it does not end; this one does. -1 ends the line being edited.
int ReadEditorCharacter(std::FILE*) {
    char byte = 0;
    std::size_t count = 0;
    if (platform::ReadStandardInput(&byte, 1, count) != platform::InputRead::kRead)
        return -1;
    return static_cast<unsigned char>(byte);
}
#endif

} // namespace

LineReader::LineReader(bool terminal) : terminal_(terminal) {
#ifdef ROVIK_HAVE_LIBEDIT
    if (terminal_) {
        rl_getc_function = ReadEditorCharacter;
        rl_initialize(); // takes the function into the editor
    }
#endif
}

LineReader::Result LineReader::Read(const char* prompt, std::string& line) {
    if (platform::Interrupted())
        return Result::kInterrupted;
#ifdef ROVIK_HAVE_LIBEDIT
    if (terminal_) {
        // libedit writes the prompt before it sets the terminal's mode: a key typed in
        // between would meet the line mode, where Ctrl-D, say, is the terminal's own
        // end-of-file mark and never reaches the editor.
        platform::TakeTerminalOutOfLineMode();
        char* read = readline(prompt);
        if (platform::Interrupted()) {
            std::free(read);
            return Result::kInterrupted;
        }
        if (read == nullptr)
            return Result::kEnd;
        line = read;
        if (!line.empty())
            add_history(read);
        std::free(read);
        return Result::kLine;
    }
#endif
    if (terminal_) {
        std::fputs(prompt, stdout);
        std::fflush(stdout);
    }
    return ReadPlain(line);
}

LineReader::Result LineReader::ReadPlain(std::string& line) {
    char buffer[4096];
    for (;;) {
        const std::string::size_type end = pending_.find('\n');
        if (end != std::string::npos) {
            line.assign(pending_, 0, end);
            pending_.erase(0, end + 1);
            return Result::kLine;
        }
        std::size_t count = 0;
        switch (platform::ReadStandardInput(buffer, sizeof(buffer), count)) {
        case platform::InputRead::kRead:
            pending_.append(buffer, count);
            break;
        case platform::InputRead::kInterrupted:
            return Result::kInterrupted;
        case platform::InputRead::kEnd:
            if (pending_.empty())
                return Result::kEnd;
            line.swap(pending_);
            pending_.clear();
            return Result::kLine;
        }
    }
}

} // namespace rovik
