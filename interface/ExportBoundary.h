// Keeps C++ exceptions inside the library: an export that would let one escape answers
// with its failure result and the library's message text instead.
#pragma once

#include "ErrorText.h"

namespace rovikif {

template <typename Result, typename Body>
Result GuardExport(char** errorText, Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        *errorText = ErrorText;
        return failure;
    }
}

} // namespace rovikif
