// The once-per-process part of the trace set-up: the debug client, the directories, the log file's
// name.
#include "TraceBootstrap.h"

#include "Environment.h"
#include "NumberText.h"
#include "TraceDirectories.h"
#include "TraceLogName.h"
#include "platform/files.h"
#include "uTime.h"

#include <cstdint>
#include <cstring>

namespace rovikif {

bool TraceBootstrapDone = false;
std::string DebugClientPid;
std::string TraceLogDir;
std::string TraceDataDir;
std::string TraceSettingsDir;
std::string TraceLogFileName;

namespace {

constexpr const char kDebugClientVariable[] = "VEKO_TRACE_DEBUGCLIENT_PID";

// The longest name of one file that the file systems of either platform take.
constexpr std::size_t kLongestFileName = 255;

// The id text becomes part of the log file's name: a character that no file name may hold
// (a path separator above all) would put the file elsewhere, and such a character or a name
// too long would make it unopenable.
bool FitsInFileName(const std::string& text) {
    if (text.size() > kLongestFileName - VEKO_KALM::kTraceLogFileNameWithoutClient)
        return false;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr)
            return false;
    }
    return true;
}

// The debug client is the process named in the environment while it runs (its text kept as
// written), otherwise this process, which is then published for child processes. A text
// that cannot be part of a file name (a character or a length it cannot hold) names no
// running process.
void SettleDebugClient() {
    DebugClientPid = VEKO_KALM::ReadEnvironmentVariable(kDebugClientVariable);
    if (!DebugClientPid.empty() &&
        (!FitsInFileName(DebugClientPid) ||
         VEKO_KALM::IsProcessRunning(
             VEKO_KALM::ParseNumber<std::uint64_t>(DebugClientPid.c_str())) == 0))
        DebugClientPid.clear();
    if (DebugClientPid.empty()) {
        VEKO_KALM::AppendNumber(DebugClientPid, VEKO_KALM::GetCurrentPid());
        VEKO_KALM::WriteEnvironmentVariable(kDebugClientVariable, DebugClientPid.c_str());
    }
}

// The log file's name, of today's date and the debug client.
void NameLogFile() {
    // uTime's getters read the class-wide snapshot that the latest uTime construction took,
    // so each field is read right after a construction that takes a fresh one; the objects
    // are made only for that and hold nothing of their own. The guard keeps another thread's
    // snapshot (a log record's time stamp) from coming between a construction and its read.
    // Three snapshots, so across midnight the month, day and year may be of different days.
    const VEKO_KALM::uTime::SnapshotGuard guard;
    VEKO_KALM::uTime monthSnapshot;
    const int month = VEKO_KALM::uTime::GetMonth();
    VEKO_KALM::uTime daySnapshot;
    const int day = VEKO_KALM::uTime::GetDay();
    VEKO_KALM::uTime yearSnapshot;
    const int year = VEKO_KALM::uTime::GetYear();
    TraceLogFileName = VEKO_KALM::TraceLogFileName(month, day, year, DebugClientPid);
}

} // namespace

void RunTraceBootstrap() {
    SettleDebugClient();

    TraceLogDir.clear();
    VEKO_KALM::GetTraceLogDirectory(TraceLogDir);
    VEKO_KALM::GetTraceDataDirectory(TraceDataDir);
    VEKO_KALM::GetTraceSettingsDirectory(TraceSettingsDir);
    VEKO_KALM::CreateDirectoryPath(TraceLogDir.c_str());
    VEKO_KALM::CreateDirectoryPath(TraceDataDir.c_str());
    VEKO_KALM::CreateDirectoryPath(TraceSettingsDir.c_str());

    // Child processes get the directories in their own system's notation.
    VEKO_KALM::WriteEnvironmentVariable("VEKO_TRACE_LOGGING_DIR",
                                        VEKO_KALM::platform::NativePath(TraceLogDir).c_str());
    VEKO_KALM::WriteEnvironmentVariable("VEKO_TRACE_DATA_DIR",
                                        VEKO_KALM::platform::NativePath(TraceDataDir).c_str());
    VEKO_KALM::WriteEnvironmentVariable("VEKO_TRACE_SETTINGS_DIR",
                                        VEKO_KALM::platform::NativePath(TraceSettingsDir).c_str());

    NameLogFile();
    TraceBootstrapDone = true;
}

} // namespace rovikif
