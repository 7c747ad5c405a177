// uTime: the local time of the process, taken as one snapshot for its fields.
#include "uTime.h"

#include "uMutex.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

namespace VEKO_KALM {

int uTime::hour_ = 0;
int uTime::minute_ = 0;
int uTime::second_ = 0;
int uTime::milliseconds_ = 0;
int uTime::dayOfYear_ = 0;
int uTime::dayOfWeek_ = 0;
int uTime::year_ = 0;
int uTime::month_ = 0;
int uTime::day_ = 0;
bool uTime::valid_ = false;

namespace {

constexpr std::size_t kShortScratchSize = 256;

// The class-wide lock of the snapshot. Never destroyed: records may be written while the
// process ends, after static destruction has begun.
uMutex& SnapshotLock() {
    static uMutex* const lock = new uMutex;
    return *lock;
}

// Reads one field of the snapshot under the lock.
template <typename T> T Read(const T& field) {
    const uMutexGuard guard(SnapshotLock());
    return field;
}

// Copies at most size - 1 characters and terminates; size is at least 1.
void CopyCut(char* destination, int size, const char* text) {
    const std::size_t length = std::strlen(text);
    const std::size_t kept =
        length < static_cast<std::size_t>(size - 1) ? length : static_cast<std::size_t>(size - 1);
    std::memcpy(destination, text, kept);
    destination[kept] = '\0';
}

// Ends the text before the first conversion that strftime does not define: a millisecond
// conversion left over because its digits did not fit, one cut off at the end of the text,
// or one unknown to the language. Such a conversion is undefined behaviour for strftime
// (and stops the program on some runtimes).
void CutAtUndefinedConversion(char* text) {
    static const char kConversions[] = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";
    for (char* c = text; *c != '\0'; ++c) {
        if (*c != '%')
            continue;
        char* conversion = c + 1;
        if (*conversion == '#')
            ++conversion;
        if (*conversion == 'E' || *conversion == 'O')
            ++conversion;
        if (*conversion == '\0' || std::strchr(kConversions, *conversion) == nullptr) {
            *c = '\0';
            return;
        }
        c = conversion;
    }
}

} // namespace

uTime::SnapshotGuard::SnapshotGuard() {
    SnapshotLock().Lock();
}

uTime::SnapshotGuard::~SnapshotGuard() {
    SnapshotLock().Unlock();
}

uTime::uTime() {
    const SnapshotGuard guard;
    TakeSnapshot(guard);
}

platform::LocalTime uTime::TakeSnapshot(const SnapshotGuard&) {
    const platform::LocalTime now = platform::GetLocalTime();
    hour_ = now.hour;
    minute_ = now.minute;
    second_ = now.second;
    milliseconds_ = now.milliseconds;
    dayOfWeek_ = now.dayOfWeek;
    year_ = now.year;
    month_ = now.month;
    day_ = now.day;
    dayOfYear_ = DayOfYear(now.year, now.month, now.day);
    valid_ = true;
    return now;
}

uTime::~uTime() = default;

int uTime::GetYear() {
    return Read(year_);
}
int uTime::GetMonth() {
    return Read(month_);
}
int uTime::GetDay() {
    return Read(day_);
}
int uTime::GetHour() {
    return Read(hour_);
}
int uTime::GetMinute() {
    return Read(minute_);
}
int uTime::GetSecond() {
    return Read(second_);
}
int uTime::GetMilliseconds() {
    return Read(milliseconds_);
}
int uTime::GetDayOfWeek() {
    return Read(dayOfWeek_);
}
int uTime::GetDayOfYear() {
    return Read(dayOfYear_);
}
bool uTime::IsValid() {
    return Read(valid_);
}

platform::LocalTime uTime::Snapshot() {
    const uMutexGuard guard(SnapshotLock());
    platform::LocalTime time{};
    time.year = year_;
    time.month = month_;
    time.dayOfWeek = dayOfWeek_;
    time.day = day_;
    time.hour = hour_;
    time.minute = minute_;
    time.second = second_;
    time.milliseconds = milliseconds_;
    return time;
}

int uTime::DayOfYear(int year, int month, int day) {
    static const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = day - 1;
    for (int m = 1; m < month && m <= 12; ++m)
        days += m == 2 && year % 4 == 0 ? 29 : kDaysInMonth[m - 1];
    return days;
}

char* uTime::Format(char* destination, int size, const char* pattern) {
    if (destination == nullptr || size <= 0)
        return nullptr;
    const uMutexGuard guard(SnapshotLock());
    if (!valid_) {
        CopyCut(destination, size, "Invalid time");
        return destination;
    }
    return FormatTime(Snapshot(), destination, size, pattern);
}

char* uTime::FormatTime(const platform::LocalTime& time, char* destination, int size,
                        const char* pattern) {
    if (destination == nullptr || size <= 0 || pattern == nullptr)
        return nullptr;
    CopyCut(destination, size, pattern);
    char digits[16];
    if (std::strstr(destination, "%s") != nullptr) {
        std::snprintf(digits, sizeof digits, "%03d", time.milliseconds);
        ReplaceAllInBuffer(destination, size, "%s", digits);
    }
    if (std::strstr(destination, "%#s") != nullptr) {
        std::snprintf(digits, sizeof digits, "%d", time.milliseconds);
        ReplaceAllInBuffer(destination, size, "%#s", digits);
    }
    CutAtUndefinedConversion(destination);

    std::tm calendar{};
    calendar.tm_sec = time.second;
    calendar.tm_min = time.minute;
    calendar.tm_hour = time.hour;
    calendar.tm_mday = time.day;
    calendar.tm_mon = time.month - 1;
    calendar.tm_year = time.year - 1900;
    calendar.tm_wday = time.dayOfWeek;
    calendar.tm_yday = DayOfYear(time.year, time.month, time.day);
    calendar.tm_isdst = 0;

    // strftime reads the pattern from a copy, since it writes into the destination. The copy
    // needs the pattern's length only: a short one stays on the stack.
    const std::size_t patternSize = std::strlen(destination) + 1;
    char shortScratch[kShortScratchSize];
    std::unique_ptr<char[]> longScratch;
    char* scratch = shortScratch;
    if (patternSize > sizeof shortScratch) {
        longScratch.reset(new (std::nothrow) char[patternSize]);
        if (longScratch == nullptr)
            return nullptr;
        scratch = longScratch.get();
    }
    std::memcpy(scratch, destination, patternSize);
    // A result that does not fit leaves the array's contents undefined: keep it terminated.
    if (std::strftime(destination, static_cast<std::size_t>(size), scratch, &calendar) == 0)
        destination[0] = '\0';
    return destination;
}

int ReplaceAllInBuffer(char* text, int capacity, const char* pattern, const char* replacement) {
    if (text == nullptr || pattern == nullptr || replacement == nullptr || capacity <= 0)
        return 0;
    const std::size_t patternLength = std::strlen(pattern);
    if (patternLength == 0)
        return 0;
    const std::size_t replacementLength = std::strlen(replacement);

    int count = 0;
    for (const char* found = std::strstr(text, pattern); found != nullptr;
         found = std::strstr(found + patternLength, pattern))
        ++count;
    if (count == 0)
        return 0;

    const std::size_t length = std::strlen(text);
    const std::size_t needed =
        length - count * patternLength + count * replacementLength; // without the terminator
    if (needed > static_cast<std::size_t>(capacity) - 1)
        return 0;

    char* position = std::strstr(text, pattern);
    while (position != nullptr) {
        const std::size_t rest = std::strlen(position + patternLength) + 1;
        std::memmove(position + replacementLength, position + patternLength, rest);
        std::memcpy(position, replacement, replacementLength);
        position = std::strstr(position + replacementLength, pattern);
    }
    return count;
}

} // namespace VEKO_KALM
