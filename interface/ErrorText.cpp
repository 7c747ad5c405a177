// The message text and the release text whose addresses the exports hand to the host.
#include "ErrorText.h"

#include "platform/fork.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace rovikif {

char ErrorText[kErrorTextSize];
char ReleaseText[kErrorTextSize];

const char kUnavailableMessage[] =
    "QOV could not be properly initialized.\nQOV functionality will not be available.";
const char kNoCreateSystemMessage[] = "GetProcAddress() failed for CreateSystem.";
const char kReleaseSystemFailedMessage[] = "RovikIF: the entity module's ReleaseSystem failed: ";

namespace {

// Creations on several threads write ErrorText, releases ReleaseText: one writer at a time.
VEKO_KALM::platform::ForkHeldLock errorTextLock;
VEKO_KALM::platform::ForkHeldLock releaseTextLock;

void CopyCut(char (&buffer)[kErrorTextSize], std::size_t offset, const char* text) {
    // The source may overlap the buffer (a module may hand back the buffer's own address).
    const std::size_t length = std::min(std::strlen(text), kErrorTextSize - 1 - offset);
    std::memmove(buffer + offset, text, length);
    buffer[offset + length] = '\0';
}

// A text that the buffer holds already is not written again: a host thread reading it while
// another thread creates a system sees it unchanged.
void SetCut(char (&buffer)[kErrorTextSize], const char* text) {
    if (std::strncmp(buffer, text, kErrorTextSize - 1) != 0)
        CopyCut(buffer, 0, text);
}

} // namespace

void SetErrorText(const char* text) {
    std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(errorTextLock);
    SetCut(ErrorText, text);
}

void AppendErrorText(const char* text) {
    std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(errorTextLock);
    CopyCut(ErrorText, std::strlen(ErrorText), text);
}

void SetReleaseText(const char* text) {
    std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(releaseTextLock);
    SetCut(ReleaseText, text);
}

void AppendReleaseText(const char* text) {
    std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(releaseTextLock);
    CopyCut(ReleaseText, std::strlen(ReleaseText), text);
}

} // namespace rovikif
