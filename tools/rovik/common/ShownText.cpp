// The escaping of script and log text in rovik's messages.
#include "common/ShownText.h"

#include <cstdio>
#include <cstring>

namespace rovik {

namespace {

constexpr std::size_t kLongestShown = 120; // characters of quoted text in a message

} // namespace

std::string Shown(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        char piece[5] = {c, '\0'};
        if (c == '\\' || c == '"')
            std::snprintf(piece, sizeof(piece), "\\%c", c);
        else if (byte < 0x20 || byte > 0x7e)
            std::snprintf(piece, sizeof(piece), "\\x%02x", byte);
        if (shown.size() + std::strlen(piece) > kLongestShown)
            return shown + "\xE2\x80\xA6"; // U+2026, in UTF-8
        shown += piece;
    }
    return shown;
}

} // namespace rovik
