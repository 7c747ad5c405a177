// Keeps C++ exceptions inside the library: an export that would let one escape writes one
// trace record naming itself and the error, and answers with its failure result and the
// library's message text instead. The unwinding that ends a thread (pthread_exit, a cancel that
// acts: platform/thread_ending.h) is no error: it passes, and the thread ends.
#pragma once

#include "ErrorText.h"
#include "platform/thread_ending.h"

namespace rovikif {

// The message of the error being handled: what() of a standard exception, otherwise
// "unknown error". Only inside a handler that let a thread's ending pass; valid until the
// handler ends.
const char* HandledErrorMessage() noexcept;

// The record of an error caught at the boundary of the named export: "RovikIF: <export>()
// failed: <message>", category E. Only inside a handler.
void TraceHandledError(const char* exportName) noexcept;

// Not noexcept, so that a thread's ending can pass through it.
template <typename Result, typename Body>
ROVIKIF_LETS_THREAD_ENDING_PASS Result GuardExport(const char* exportName, char** errorText,
                                                   Result failure, Body&& body) {
    try {
        return body();
    } catch (const VEKO_KALM::platform::ThreadEnding&) {
        throw;
    } catch (...) {
        TraceHandledError(exportName);
        *errorText = ErrorText;
        return failure;
    }
}

// Calls into an entity module and handles an exception it raises right there, while the
// module is still loaded: the exception's destructor and release are the module's own
// code, so the module must not be freed before the handler ends. Writes the export's
// failure record, hands the message to caught(message) and answers false. A module that ends
// its thread (pthread_exit) or whose thread is cancelled inside it: the ending passes.
template <typename Call, typename Caught>
ROVIKIF_LETS_THREAD_ENDING_PASS bool CallIntoModule(const char* exportName, Call&& call,
                                                    Caught&& caught) {
    try {
        call();
        return true;
    } catch (const VEKO_KALM::platform::ThreadEnding&) {
        throw;
    } catch (...) {
        TraceHandledError(exportName);
        caught(HandledErrorMessage());
        return false;
    }
}

} // namespace rovikif
