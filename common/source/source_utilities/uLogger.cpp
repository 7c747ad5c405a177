// uLogger: the log file, its records and their echoes to the console and the debugger.
#include "uLogger.h"

#include "RecordTimeStamp.h"
#include "platform/debugger_output.h"
#include "platform/processes.h"
#include "uTime.h"

#include <cstdio>
#include <cstring>

namespace VEKO_KALM {

namespace {

const char kAppendMode[] = "a+";
const char kTruncateMode[] = "w+";

} // namespace

uLogger::uLogger(const char* path, bool appendToFile)
    : file_(nullptr, nullptr), fileName_(path == nullptr ? "" : path), appendToFile_(appendToFile),
      buffer_(new char[kBufferSize]) {}

uLogger::~uLogger() {
    file_.Close();
    fileOpened_ = false;
}

bool uLogger::SetEnabled(bool on) {
    const platform::CancellationOff uncancelled;
    uMutexGuard hold(mutex_);
    const bool previous = enabled_.exchange(on);
    if (!on) {
        file_.Close();
        fileOpened_ = false;
    }
    return previous;
}

void uLogger::VPrint(int category, int detail, const char* format,
                     std::va_list arguments) noexcept {
    if (!enabled_ || category == 0 || categoryMask_ == 0 || format == nullptr)
        return;
    // A record is written whole: its writes are no cancellation points (and a cancel that
    // acted here could not leave this noexcept function).
    const platform::CancellationOff uncancelled;
    uMutexGuard hold(mutex_);
    char* const buffer = buffer_.get();
    int length = FormatCategoryPrefix(category, buffer);
    length += FormatTimePrefix(buffer + length, bufferSize_ - length, detail);

    // One byte stays free for the line feed; vsnprintf cuts the message before it.
    const int room = bufferSize_ - length - 1;
    const int expanded =
        std::vsnprintf(buffer + length, static_cast<std::size_t>(room), format, arguments);
    if (expanded < 0)
        buffer[length] = '\0';
    else
        length += expanded < room ? expanded : room - 1;
    Output(buffer, length);
}

int uLogger::FormatCategoryPrefix(int category, char* destination) {
    static const char kLetters[] = "MWFAE";
    for (int bit = 0; bit < 5; ++bit)
        destination[bit] = category & (1 << bit) ? kLetters[bit] : ' ';
    destination[5] = ' ';
    destination[6] = '\0';
    return kCategoryPrefixLength;
}

int uLogger::FormatTimePrefix(char* destination, int limit, int detail) {
    if (limit <= 0)
        return 0;
    // The stamp is this record's own snapshot, whatever other loggers do meanwhile.
    const uTime::SnapshotGuard guard;
    const platform::LocalTime now = uTime::TakeSnapshot(guard);
    const char* pattern = RecordTimePattern(detail);
    if (pattern == nullptr) {
        if (limit < 2) {
            destination[0] = '\0';
            return 0;
        }
        destination[0] = ' ';
        destination[1] = '\0';
        return 1;
    }
    const int written = WriteRecordTimeStamp(now, detail, destination, limit);
    if (written >= 0)
        return written;
    if (uTime::Format(destination, limit, pattern) == nullptr)
        destination[0] = '\0';
    return static_cast<int>(std::strlen(destination));
}

int uLogger::TerminateLine(char* text, int length, int capacity) {
    if (capacity < 2) {
        if (capacity == 1)
            text[0] = '\0';
        return 0;
    }
    if (length == 0)
        length = static_cast<int>(std::strlen(text));
    if (length > 0 && text[length - 1] == '\n') {
        --length;
        if (length > 0 && text[length - 1] == '\r')
            --length;
    } else if (length > 0 && text[length - 1] == '\r') {
        --length;
        if (length > 0 && text[length - 1] == '\n')
            --length;
    }
    if (length > capacity - 2)
        length = capacity - 2;
    text[length++] = '\n';
    text[length] = '\0';
    return length;
}

// The text is the record buffer.
int uLogger::Output(char* text, int length) {
    if (!enabled_)
        return length;
    if (!fileOpened_)
        fileOpened_ = file_.Open(fileName_.c_str(), appendToFile_ ? kAppendMode : kTruncateMode);
    length = TerminateLine(text, length, bufferSize_);
    file_.WriteAndFlush(text, static_cast<std::uint64_t>(length));
    if (echoToConsole_) {
        std::printf("%s", text);
        std::fflush(stdout);
    }
    if (echoToDebugger_)
        platform::WriteDebuggerOutput(text);
    return length;
}

} // namespace VEKO_KALM
