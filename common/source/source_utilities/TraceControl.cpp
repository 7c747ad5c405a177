// The process-wide trace control and the message entry of every trace line.
#include "TraceControl.h"

#include "uLogger.h"

namespace VEKO_KALM {

TraceControl* TraceControl::Instance() {
    // Initialised once even when two threads make the first call together; never destroyed,
    // so that records can be written during static destruction too.
    static TraceControl* const instance = new TraceControl();
    return instance;
}

uLogger* TraceControl::FindLogger(const char* logFileName) const {
    const auto found = loggersByName.find(logFileName);
    return found == loggersByName.end() ? nullptr : found->second;
}

void VTraceMessage(uLogger* logger, int category, int detail, const char* format,
                   std::va_list arguments) {
    // The logger's own gates (switched off, category 0, category mask 0) apply in VPrint.
    if (logger != nullptr)
        logger->VPrint(category, detail, format, arguments);
}

void TraceMessage(uLogger* logger, int category, int detail, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    VTraceMessage(logger, category, detail, format, arguments);
    va_end(arguments);
}

void TraceAtLevel(int threshold, int category, int detail, const char* format, ...) {
    TraceControl* control = TraceControl::Instance();
    if (control->level < threshold)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    VTraceMessage(control->logger, category, detail, format, arguments);
    va_end(arguments);
}

void TraceLine(int category, const char* format, ...) {
    TraceControl* control = TraceControl::Instance();
    if (control->level < kTraceLevelLines)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    VTraceMessage(control->logger, category, kTraceTimeOfDay, format, arguments);
    va_end(arguments);
}

} // namespace VEKO_KALM
