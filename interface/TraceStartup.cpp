// The trace start-up of every system creation, whose failures never reach the host.
#include "TraceStartup.h"

#include "TraceBootstrap.h"
#include "TraceConfiguration.h"
#include "TraceControl.h"
#include "platform/fork.h"
#include "platform/processes.h"

#include <mutex>

namespace rovikif {

namespace {

// Creations on several threads set tracing up one at a time: the bootstrap runs to its end
// once, and the trace control's fields are never seen half-written; a fork never catches it
// held.
VEKO_KALM::platform::ForkHeldLock startupLock;

} // namespace

void RunTraceStartup() noexcept {
    // Tracing never decides whether a system can be created: every failure is discarded. Its
    // files are made whole: no cancel acts here (nor could it leave this noexcept function).
    const VEKO_KALM::platform::CancellationOff uncancelled;
    try {
        std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(startupLock);
        if (!TraceBootstrapDone)
            RunTraceBootstrap();
        VEKO_KALM::ConfigureTrace(VEKO_KALM::TraceControl::Instance(), TraceLogFileName.c_str(),
                                  "VEKO_TRACE_LOGGING", "VEKO_TRACE_LOGGING_DIR", true);
    } catch (...) {
    }
}

} // namespace rovikif
