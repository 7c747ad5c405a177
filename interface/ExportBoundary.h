// Keeps C++ exceptions inside the library: an export that would let one escape writes one
// trace record naming itself and the error, and answers with its failure result and the
// library's message text instead.
#pragma once

#include "ErrorText.h"

namespace rovikif {

// The message of the error being handled: what() of a standard exception, otherwise
// "unknown error". Only inside a handler; valid until the handler ends.
const char* HandledErrorMessage() noexcept;

// The record of an error caught at the boundary of the named export: "RovikIF: <export>()
// failed: <message>", category E. Only inside a handler.
void TraceHandledError(const char* exportName) noexcept;

template <typename Result, typename Body>
Result GuardExport(const char* exportName, char** errorText, Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        TraceHandledError(exportName);
        *errorText = ErrorText;
        return failure;
    }
}

// Calls into an entity module and handles an exception it raises right there, while the
// module is still loaded: the exception's destructor and release are the module's own
// code, so the module must not be freed before the handler ends. Writes the export's
// failure record, hands the message to caught(message) and answers false.
template <typename Call, typename Caught>
bool CallIntoModule(const char* exportName, Call&& call, Caught&& caught) {
    try {
        call();
        return true;
    } catch (...) {
        TraceHandledError(exportName);
        caught(HandledErrorMessage());
        return false;
    }
}

} // namespace rovikif
