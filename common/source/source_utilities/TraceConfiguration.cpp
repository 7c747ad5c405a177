// The logger set-up: the log file's logger, its level from the environment, the free-space rule.
#include "TraceConfiguration.h"

#include "Environment.h"
#include "TraceControl.h"
#include "TraceDirectories.h"
#include "platform/files.h"
#include "uLogger.h"

#include <climits>
#include <string>

namespace VEKO_KALM {

namespace {

struct LevelSettings {
    bool echoToConsole;
    bool echoToDebugger;
    int controlLevel; // what callers compare their thresholds with
};

// Levels 1 to 6: every record goes to the file; 2 and 4 add the standard output, 5 and 6
// also the debugger output; 6 alone admits the function-entry lines.
constexpr LevelSettings kLevelTable[] = {
    {false, false, 1}, {true, false, 1}, {false, false, 2},
    {true, false, 2},  {true, true, 2},  {true, true, 3},
};

// Sets the logger up for the level read; returns the level callers compare with.
int ApplyLevel(int level, uLogger* logger) {
    if (level < 1 || level > 6) {
        logger->SetEnabled(false);
        logger->SetEchoToConsole(false);
        logger->SetEchoToDebugger(false);
        return level;
    }
    const LevelSettings& settings = kLevelTable[level - 1];
    logger->SetEnabled(true);
    logger->SetEchoToConsole(settings.echoToConsole);
    logger->SetEchoToDebugger(settings.echoToDebugger);
    return settings.controlLevel;
}

template <typename T> void StoreIfChanged(std::atomic<T>& field, T value) {
    if (field.load(std::memory_order_relaxed) != value)
        field.store(value, std::memory_order_release);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

int ReadTraceLevel(const char* text) {
    while (IsBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool ConfigureTrace(TraceControl* control, const char* logFileName, const char* levelVariable,
                    const char* directoryVariable, bool useNamedLoggers) {
    if (logFileName == nullptr || levelVariable == nullptr)
        return false;
    control->useNamedLoggers = useNamedLoggers;
    if (useNamedLoggers)
        StoreIfChanged(control->logger, control->FindLogger(logFileName));
    if (control->logger.load(std::memory_order_relaxed) != nullptr)
        return true;

    std::string path = logFileName;
    std::string directory;
    if (directoryVariable != nullptr) {
        directory = ReadEnvironmentVariable(directoryVariable);
        if (!directory.empty())
            path = directory + "\\" + logFileName;
    }

    std::uint64_t freeBytes = 0;
    if (!platform::GetFreeBytesAvailable(directoryVariable != nullptr ? directory.c_str() : nullptr,
                                         &freeBytes) ||
        freeBytes < kTraceMinimumFreeBytes)
        return false;

    // One level only; an existing or uncreatable directory does not stop the set-up.
    if (directoryVariable != nullptr)
        platform::CreateOneDirectory(directory.c_str());

    const char* levelText = ReadEnvironmentVariable(levelVariable);
    const int level = *levelText != '\0' ? ReadTraceLevel(levelText) : 0;

    // Loggers live until the process ends, like the control that points to them. The
    // logger is set up before other threads can reach it through the control.
    uLogger* logger = new uLogger(path.c_str(), true);
    if (control->useNamedLoggers)
        control->loggersByName[logFileName] = logger;
    ++control->loggerCount;
    StoreIfChanged(control->level, ApplyLevel(level, logger));
    StoreIfChanged(control->logger, logger);

    std::string settingsDirectory;
    GetTraceSettingsDirectory(settingsDirectory);
    TraceMessage(logger, kTraceMessage, kTraceTimeOfDay,
                 "Logger : trace user settings directory is %s",
                 platform::NativePath(settingsDirectory).c_str());
    std::string dataDirectory;
    GetTraceDataDirectory(dataDirectory);
    TraceMessage(logger, kTraceMessage, kTraceTimeOfDay,
                 "Logger : trace temporary data directory is %s",
                 platform::NativePath(dataDirectory).c_str());
    return true;
}

} // namespace VEKO_KALM
