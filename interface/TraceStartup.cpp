#include "TraceStartup.h"

namespace rovikif {

void RunTraceStartup() noexcept {
    // Tracing is not configured yet: every record is dropped.
}

} // namespace rovikif
