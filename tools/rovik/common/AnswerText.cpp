// How rovik writes the values in its answers.
#include "common/AnswerText.h"

#include <cstdio>

namespace rovik {

std::string Quoted(const char* text) {
    std::string quoted = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n')
            quoted += "\\n";
        else if (*c == '"' || *c == '\\')
            quoted += std::string("\\") + *c;
        else
            quoted += *c;
    }
    return quoted + '"';
}

std::string Hex(unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", value);
    return text;
}

} // namespace rovik
