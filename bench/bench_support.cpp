// The benchmarks' shared helpers: the entity module's path, options, the trace environment.
#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rovikif_bench {

const char* EntityPath() {
    return ROVIKIF_BENCH_ENTITY_PATH;
}

// Compacts argv in place: unmatched arguments slide down over matched ones, keeping their order.
// With name "count", "--count=5" gives "5", "--count=" gives an empty string rather than the
// fallback, and the last of several wins.
std::string TakeOption(int& argc, char** argv, const std::string& name,
                       const std::string& fallback) {
    const std::string prefix = "--" + name + "=";
    std::string value = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            value = argv[i] + prefix.size();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // kept never exceeds the old argc, so this stays within the array and keeps argv
    // null-terminated for the next parser.
    argv[argc] = nullptr;
    return value;
}

void SetTraceEnvironment(const std::string& profileDirectory, const std::string& level,
                         bool traceCalls) {
    // Cleared first, so a variable not set again below is absent, not inherited.
    for (const char* name :
         {"VEKO_TRACE_DEBUGCLIENT_PID", "VEKO_TRACE_LOGGING_DIR", "VEKO_TRACE_DATA_DIR",
          "VEKO_TRACE_SETTINGS_DIR", "VEKO_TRACE_LOGGING", "ROVIKIF_TRACE_CALLS"})
        ::unsetenv(name);
    ::setenv("USERPROFILE", profileDirectory.c_str(), 1);
    if (level != "unset")
        ::setenv("VEKO_TRACE_LOGGING", level.c_str(), 1);
    if (traceCalls)
        ::setenv("ROVIKIF_TRACE_CALLS", "1", 1);
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "benchmark: %s\n", message.c_str());
    // std::exit does not unwind the stack, so destructors of the callers' locals do not run.
    std::exit(2);
}

} // namespace rovikif_bench
