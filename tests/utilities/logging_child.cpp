// A child process for the logging tests, for what needs a fresh process or its own
// standard streams.
//   logging_child invalid-time            formats before any time snapshot exists
//   logging_child echo <log> <echo flags>  writes three records on a logger with the echo
//                                          flags ("console", "debugger", "both" or "none")
//                                          and ends without any stream clean-up
#include "TraceControl.h"
#include "uLogger.h"
#include "uTime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int FormatBeforeSnapshot() {
    char wide[64];
    char narrow[5];
    const char* w = VEKO_KALM::uTime::Format(wide, sizeof wide, "%H:%M:%S:%s | ");
    const char* n = VEKO_KALM::uTime::Format(narrow, sizeof narrow, "%H:%M:%S:%s | ");
    std::printf("[%s][%s]", w == nullptr ? "null" : w, n == nullptr ? "null" : n);
    return 0;
}

int Echo(const char* logPath, const char* flags) {
    // Never destroyed: the records must already be on disk and on the streams.
    auto* logger = new VEKO_KALM::uLogger(logPath, false);
    const bool console = std::strcmp(flags, "console") == 0 || std::strcmp(flags, "both") == 0;
    const bool debugger = std::strcmp(flags, "debugger") == 0 || std::strcmp(flags, "both") == 0;
    logger->SetEchoToConsole(console);
    logger->SetEchoToDebugger(debugger);
    for (int record = 1; record <= 3; ++record)
        VEKO_KALM::TraceMessage(logger, VEKO_KALM::kTraceMessage, VEKO_KALM::kTraceNoTime,
                                "echo check %d", record);
    // No flush of any stream at exit.
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "invalid-time") == 0)
        return FormatBeforeSnapshot();
    if (argc == 4 && std::strcmp(argv[1], "echo") == 0)
        return Echo(argv[2], argv[3]);
    std::fprintf(stderr, "usage: logging_child invalid-time | echo <log> <echo flags>\n");
    return 1;
}
