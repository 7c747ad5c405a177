// The name of RovikIF's log file.
#include "TraceLogName.h"

#include "NumberText.h"

namespace VEKO_KALM {

std::string TraceLogFileName(int month, int day, int year, const std::string& debugClient) {
    std::string name = "veko_trace_log_";
    AppendNumber(name, month);
    AppendNumber(name, day);
    AppendNumber(name, year);
    return name + "_" + debugClient + ".txt";
}

} // namespace VEKO_KALM
