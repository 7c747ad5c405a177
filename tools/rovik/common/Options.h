// The options of rovik's sessions, from its command line: the module, the system, the trace.
#pragma once

#include <string>

namespace rovik {

struct Options {
    std::string module;
    int system = 1;
    int traceLevel = 0;      // 0: leave VEKO_TRACE_LOGGING as it is
    bool traceCalls = false; // set ROVIKIF_TRACE_CALLS=1
};

} // namespace rovik
