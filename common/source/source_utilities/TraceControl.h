// The process-wide trace state and the message entry through which every diagnostic line
// of the library goes.
#pragma once

#include "CompilerMacros.h"

#include <atomic>
#include <cstdarg>
#include <functional>
#include <map>
#include <string>

namespace VEKO_KALM {

class uLogger;

// Record categories: one letter each in a record's prefix.
enum TraceCategory : int {
    kTraceMessage = 1,   // M: ordinary progress lines
    kTraceWarning = 2,   // W
    kTraceFunction = 4,  // F: function-entry lines
    kTraceAssertion = 8, // A
    kTraceError = 16,    // E
};

// Time prefix of a record.
enum TraceDetail : int {
    kTraceNoTime = 0,
    kTraceDate = 1,
    kTraceTimeOfDay = 2,
    kTraceDateAndTime = 3,
};

// Level thresholds that callers compare against TraceControl::level.
constexpr int kTraceLevelLines = 1;
constexpr int kTraceLevelFunctionEntry = 3;

class TraceControl {
  public:
    // The process-wide control, created on first use and never destroyed.
    static TraceControl* Instance();

    // The logger registered under exactly this log file name, or null.
    uLogger* FindLogger(const char* logFileName) const;

    // Read by every thread that traces while a system creation may set them: atomic, and
    // written only when they change.
    std::atomic<uLogger*> logger{nullptr};
    std::atomic<int> level{0};
    bool useNamedLoggers = false;
    int loggerCount = 0;
    std::map<std::string, uLogger*, std::less<>> loggersByName;
};

// Writes one record on the logger, or nothing when the logger is null, switched off, or
// the category is 0.
void TraceMessage(uLogger* logger, int category, int detail, const char* format, ...)
    ROVIKIF_PRINTF_FORMAT(4, 5);
void VTraceMessage(uLogger* logger, int category, int detail, const char* format,
                   std::va_list arguments);

// The callers' pattern: writes the record on the current logger when the control's level
// is at least the threshold.
void TraceAtLevel(int threshold, int category, int detail, const char* format, ...)
    ROVIKIF_PRINTF_FORMAT(4, 5);

// An ordinary line: written from level 1 on, with the time of day.
void TraceLine(int category, const char* format, ...) ROVIKIF_PRINTF_FORMAT(2, 3);

} // namespace VEKO_KALM
