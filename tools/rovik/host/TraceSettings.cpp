// rovik's --trace and --trace-calls: the trace variables set for the run, and where RovikIF's
// log file goes.
#include "host/TraceSettings.h"

#include "common/Options.h"

#include "TraceConfiguration.h"
#include "TraceLogName.h"
#include "platform/environment.h"
#include "platform/local_time.h"

#include <cstdio>
#include <string>
#include <vector>

namespace platform = VEKO_KALM::platform;

namespace rovik {

namespace {

std::string Variable(const char* name) {
    std::vector<char> value(32768);
    const std::uint32_t length =
        platform::GetEnvironmentValue(name, value.data(), static_cast<std::uint32_t>(value.size()));
    return length < value.size() ? std::string(value.data(), length) : std::string();
}

} // namespace

void ApplyTraceLevel(const Options& options) {
    if (options.traceLevel != 0)
        platform::SetEnvironmentValue("VEKO_TRACE_LOGGING",
                                      std::to_string(options.traceLevel).c_str());
    // Read by the library at its first call, which comes after this.
    if (options.traceCalls)
        platform::SetEnvironmentValue("ROVIKIF_TRACE_CALLS", "1");
}

void ReportTraceLog(const Options& options) {
    int level = options.traceLevel;
    std::string source;
    if (level == 0) {
        // A level the environment set already, read as RovikIF reads it.
        const std::string value = Variable("VEKO_TRACE_LOGGING");
        level = value.empty() ? 0 : VEKO_KALM::ReadTraceLevel(value.c_str());
        if (level < 1 || level > 6)
            return;
        source = " (from VEKO_TRACE_LOGGING)";
    }
    const std::string directory = Variable("VEKO_TRACE_LOGGING_DIR");
    if (directory.empty()) {
        std::printf("rovik: trace level %d%s, no trace directory\n", level, source.c_str());
        return;
    }
    const platform::LocalTime now = platform::GetLocalTime();
    const char separator = directory.find('\\') != std::string::npos ? '\\' : '/';
    const std::string file = directory + separator +
                             VEKO_KALM::TraceLogFileName(now.month, now.day, now.year,
                                                         Variable("VEKO_TRACE_DEBUGCLIENT_PID"));
    std::printf("rovik: trace level %d%s, log file %s\n", level, source.c_str(), file.c_str());
    std::fflush(stdout);
}

} // namespace rovik
