#include "ErrorText.h"

#include <algorithm>
#include <cstring>

namespace rovikif {

char ErrorText[kErrorTextSize];
char ReleaseText[kErrorTextSize];

const char kUnavailableMessage[] =
    "QOV could not be properly initialized.\nQOV functionality will not be available.";
const char kNoCreateSystemMessage[] = "GetProcAddress() failed for CreateSystem.";
const char kReleaseSystemFailedMessage[] = "RovikIF: the entity module's ReleaseSystem failed: ";

namespace {

void CopyCut(char (&buffer)[kErrorTextSize], std::size_t offset, const char* text) {
    // The source may overlap the buffer (a module may hand back the buffer's own address).
    const std::size_t length = std::min(std::strlen(text), kErrorTextSize - 1 - offset);
    std::memmove(buffer + offset, text, length);
    buffer[offset + length] = '\0';
}

} // namespace

void SetErrorText(const char* text) {
    CopyCut(ErrorText, 0, text);
}

void AppendErrorText(const char* text) {
    CopyCut(ErrorText, std::strlen(ErrorText), text);
}

void SetReleaseText(const char* text) {
    CopyCut(ReleaseText, 0, text);
}

void AppendReleaseText(const char* text) {
    CopyCut(ReleaseText, std::strlen(ReleaseText), text);
}

} // namespace rovikif
