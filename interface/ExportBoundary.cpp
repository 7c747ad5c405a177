// The export boundary's record of an error caught there.
#include "ExportBoundary.h"

#include "TraceControl.h"

#include <exception>

namespace rovikif {

const char* HandledErrorMessage() noexcept {
    // Rethrowing the handled exception keeps it alive, and with it the text what() returns.
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

void TraceHandledError(const char* exportName) noexcept {
    try {
        VEKO_KALM::TraceLine(VEKO_KALM::kTraceError, "RovikIF: %s() failed: %s", exportName,
                             HandledErrorMessage());
    } catch (...) {
        // A record that cannot be written is dropped like any other.
    }
}

} // namespace rovikif
