// The process-wide message texts whose addresses the exports hand to the host.
#pragma once

#include <cstddef>

namespace rovikif {

constexpr std::size_t kErrorTextSize = 1024;

// Written only by CreateSystem. Zero at load, so it reads as the empty text until the first
// system creation.
extern char ErrorText[kErrorTextSize];

// What the latest ReleaseSystem handed out when its module left a text or failed: the
// module's own text does not outlive the unload that follows. Written only by ReleaseSystem.
extern char ReleaseText[kErrorTextSize];

extern const char kUnavailableMessage[];
extern const char kNoCreateSystemMessage[];
extern const char kReleaseSystemFailedMessage[];

// Replace or extend a text, cut to fit its buffer and always terminated.
void SetErrorText(const char* text);
void AppendErrorText(const char* text);
void SetReleaseText(const char* text);
void AppendReleaseText(const char* text);

} // namespace rovikif
