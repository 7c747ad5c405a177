// The lines between a verify child and its parent.
#include "verify/VerifyProtocol.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace rovik {
namespace verify {

// Backslashes are doubled so that a backslash followed by a t in the text stays distinct from an
// escaped tab: the tab becomes \t, the two characters become \\t.
std::string EscapeField(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

std::string UnescapeField(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        // Any other escaped character stands for itself, which is how a doubled backslash becomes
        // one again.
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return plain;
}

std::string ProtocolLine(const std::vector<std::string>& fields) {
    std::string line = kLineMark;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i > 0 ? "\t" : "") + EscapeField(fields[i]);
    return line + "\n";
}

bool ParseProtocolLine(const std::string& line, std::vector<std::string>& fields) {
    const std::size_t markLength = std::strlen(kLineMark);
    if (line.compare(0, markLength, kLineMark) != 0)
        return false;
    fields.clear();
    std::size_t start = markLength;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // Without a further tab the count runs past the end and substr takes the rest, so a line
        // with nothing after the mark still gives one empty field.
        fields.push_back(UnescapeField(line.substr(start, tab - start)));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return true;
}

void SendLine(const std::vector<std::string>& fields) {
    static std::mutex lock;
    const std::string line = ProtocolLine(fields);
    std::lock_guard<std::mutex> hold(lock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushing under the lock hands the line over before the caller goes on, so a call announced
    // just before a crash is not lost in the buffer.
    std::fflush(stdout);
}

} // namespace verify
} // namespace rovik
