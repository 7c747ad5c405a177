// The process-wide message text whose address the exports hand to the host.
#pragma once

#include <cstddef>

namespace rovikif {

constexpr std::size_t kErrorTextSize = 1024;

// Zero at load, so it reads as the empty text until the first system creation.
extern char ErrorText[kErrorTextSize];

extern const char kUnavailableMessage[];
extern const char kNoCreateSystemMessage[];

// Replace or extend the text, cut to fit the buffer and always terminated.
void SetErrorText(const char* text);
void AppendErrorText(const char* text);

} // namespace rovikif
