// The time prefix of a trace record, written into its buffer without allocation.
#include "RecordTimeStamp.h"

namespace VEKO_KALM {

namespace {

constexpr int kDateLength = 8;       // MM/DD/YY
constexpr int kTimeOfDayLength = 12; // HH:MM:SS:mmm
constexpr char kSeparator[] = " | ";
constexpr int kSeparatorLength = sizeof kSeparator - 1;

// Only the values a clock gives: some runtimes' strftime refuses others (a 60th second, a
// 13th month), and those are left to it.
bool InRange(int value, int lowest, int highest) {
    return value >= lowest && value <= highest;
}

// Two digits per table look-up: the record path writes seven numbers per stamp.
char* WriteTwoDigits(char* out, int value) {
    static const char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                 "25262728293031323334353637383940414243444546474849"
                                 "50515253545556575859606162636465666768697071727374"
                                 "75767778798081828384858687888990919293949596979899";
    out[0] = kPairs[2 * value];
    out[1] = kPairs[2 * value + 1];
    return out + 2;
}

char* WriteDigits(char* out, int value, int digits) {
    if (digits == 3) {
        *out++ = static_cast<char>('0' + value / 100);
        value %= 100;
    }
    return WriteTwoDigits(out, value);
}

// strftime's "%m/%d/%y"; the year prints as its last two digits.
bool DateFits(const platform::LocalTime& time) {
    return InRange(time.month, 1, 12) && InRange(time.day, 1, 31) && InRange(time.year, 1900, 9999);
}

char* WriteDate(char* out, const platform::LocalTime& time) {
    out = WriteDigits(out, time.month, 2);
    *out++ = '/';
    out = WriteDigits(out, time.day, 2);
    *out++ = '/';
    return WriteDigits(out, time.year % 100, 2);
}

// strftime's "%H:%M:%S" and the milliseconds as "%03d".
bool TimeOfDayFits(const platform::LocalTime& time) {
    return InRange(time.hour, 0, 23) && InRange(time.minute, 0, 59) &&
           InRange(time.second, 0, 59) && InRange(time.milliseconds, 0, 999);
}

char* WriteTimeOfDay(char* out, const platform::LocalTime& time) {
    out = WriteDigits(out, time.hour, 2);
    *out++ = ':';
    out = WriteDigits(out, time.minute, 2);
    *out++ = ':';
    out = WriteDigits(out, time.second, 2);
    *out++ = ':';
    return WriteDigits(out, time.milliseconds, 3);
}

} // namespace

const char* RecordTimePattern(int detail) {
    switch (detail) {
    case 1:
        return "%m/%d/%y | ";
    case 2:
        return "%H:%M:%S:%s | ";
    case 3:
        return "%m/%d/%y %H:%M:%S:%s | ";
    default:
        return nullptr;
    }
}

int WriteRecordTimeStamp(const platform::LocalTime& time, int detail, char* destination,
                         int limit) {
    const bool date = detail == 1 || detail == 3;
    const bool timeOfDay = detail == 2 || detail == 3;
    if (!date && !timeOfDay)
        return -1;
    const int length = (date ? kDateLength : 0) + (date && timeOfDay ? 1 : 0) +
                       (timeOfDay ? kTimeOfDayLength : 0) + kSeparatorLength;
    if (limit < length + 1 || (date && !DateFits(time)) || (timeOfDay && !TimeOfDayFits(time)))
        return -1;

    char* out = destination;
    if (date)
        out = WriteDate(out, time);
    if (date && timeOfDay)
        *out++ = ' ';
    if (timeOfDay)
        out = WriteTimeOfDay(out, time);
    for (char c : kSeparator)
        *out++ = c; // the terminator included
    return length;
}

} // namespace VEKO_KALM
