// Compiled by the test compiler_macros.printf_format alone, never built: calls of the
// annotated functions whose arguments match their formats, or with ROVIKIF_MISMATCH do not.
#include "TraceControl.h"
#include "uString.h"

void UseFormats(char* buffer) {
#ifdef ROVIKIF_MISMATCH
    VEKO_KALM::TraceLine(0, "%d", "text");
    VEKO_KALM::FormatIntoBoundedBuffer(buffer, 8, "%s", 42);
#else
    VEKO_KALM::TraceLine(0, "%s", "text");
    VEKO_KALM::FormatIntoBoundedBuffer(buffer, 8, "%d", 42);
#endif
}
