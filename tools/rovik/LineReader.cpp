#include "LineReader.h"

#include <cstdio>
#include <cstdlib>

#ifdef ROVIK_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace rovik {

bool LineReader::Read(const char* prompt, std::string& line) {
#ifdef ROVIK_HAVE_LIBEDIT
    if (terminal_) {
        char* read = readline(prompt);
        if (read == nullptr)
            return false;
        line = read;
        if (!line.empty())
            add_history(read);
        std::free(read);
        return true;
    }
#endif
    if (terminal_) {
        std::fputs(prompt, stdout);
        std::fflush(stdout);
    }
    line.clear();
    char buffer[1024];
    while (std::fgets(buffer, sizeof(buffer), stdin) != nullptr) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            return true;
        }
    }
    return !line.empty();
}

} // namespace rovik
