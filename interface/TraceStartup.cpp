#include "TraceStartup.h"

#include "TraceBootstrap.h"
#include "TraceConfiguration.h"
#include "TraceControl.h"

namespace rovikif {

void RunTraceStartup() noexcept {
    // Tracing never decides whether a system can be created: every failure is discarded.
    try {
        if (!TraceBootstrapDone)
            RunTraceBootstrap();
        VEKO_KALM::ConfigureTrace(VEKO_KALM::TraceControl::Instance(), TraceLogFileName.c_str(),
                                  "VEKO_TRACE_LOGGING", "VEKO_TRACE_LOGGING_DIR", true);
    } catch (...) {
    }
}

} // namespace rovikif
