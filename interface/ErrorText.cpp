#include "ErrorText.h"

#include <algorithm>
#include <cstring>

namespace rovikif {

char ErrorText[kErrorTextSize];

const char kUnavailableMessage[] =
    "QOV could not be properly initialized.\nQOV functionality will not be available.";
const char kNoCreateSystemMessage[] = "GetProcAddress() failed for CreateSystem.";

void SetErrorText(const char* text) {
    // The source may overlap the buffer (a module may hand back the buffer's own address).
    const std::size_t length = std::min(std::strlen(text), kErrorTextSize - 1);
    std::memmove(ErrorText, text, length);
    ErrorText[length] = '\0';
}

void AppendErrorText(const char* text) {
    const std::size_t used = std::strlen(ErrorText);
    const std::size_t length = std::min(std::strlen(text), kErrorTextSize - 1 - used);
    std::memmove(ErrorText + used, text, length);
    ErrorText[used + length] = '\0';
}

} // namespace rovikif
