// Local date and time with milliseconds. The snapshot is held once for the whole class:
// constructing any uTime replaces the date and time that every uTime reports.
//
// One class-wide recursive lock guards the snapshot. Each construction, getter and Format
// takes it for itself; code that takes a snapshot and then reads it (a log record's time
// stamp, the date of the log file's name) holds a uTime::SnapshotGuard across both, so that
// another thread's snapshot cannot come in between.
#pragma once

#include "platform/local_time.h"

namespace VEKO_KALM {

class uTime {
  public:
    // Holds the class-wide lock of the snapshot for one scope. The holder may construct
    // uTime objects and read the snapshot under it; other threads wait.
    class SnapshotGuard {
      public:
        SnapshotGuard();
        ~SnapshotGuard();
        SnapshotGuard(const SnapshotGuard&) = delete;
        SnapshotGuard& operator=(const SnapshotGuard&) = delete;
    };

    // Takes a new snapshot of the local time and marks it valid.
    uTime();
    virtual ~uTime();

    // Takes a new snapshot as the constructor does and returns its fields. The guard that the
    // caller holds already covers it: no lock is taken again.
    static platform::LocalTime TakeSnapshot(const SnapshotGuard& held);

    // The current snapshot. Meaningless (0) until the first uTime has been constructed.
    static int GetYear();  // full year
    static int GetMonth(); // 1-12
    static int GetDay();   // 1-31
    static int GetHour();
    static int GetMinute();
    static int GetSecond();
    static int GetMilliseconds();
    static int GetDayOfWeek(); // 0 for Sunday
    static int GetDayOfYear(); // 0 for 1 January
    static bool IsValid();
    // All fields of the current snapshot, read at once.
    static platform::LocalTime Snapshot();

    // Formats the current snapshot into the destination with a strftime pattern in which
    // "%s" also stands for the milliseconds as three digits and "%#s" for them without
    // leading zeros. Before any snapshot the text is "Invalid time". The result is cut to
    // size - 1 characters. Null, writing nothing, for a null destination or a size below 1.
    static char* Format(char* destination, int size, const char* pattern);

    // Format for a given time rather than the snapshot.
    static char* FormatTime(const platform::LocalTime& time, char* destination, int size,
                            const char* pattern);

    // Days of the year before the date: 0 for 1 January; February has 29 days in a year
    // divisible by 4.
    static int DayOfYear(int year, int month, int day);

  private:
    static int hour_;
    static int minute_;
    static int second_;
    static int milliseconds_;
    static int dayOfYear_;
    static int dayOfWeek_;
    static int year_;
    static int month_;
    static int day_;
    static bool valid_;
};

// Replaces every occurrence of the pattern in the terminated text, left to right and
// without overlaps; a replacement is not searched again. Returns the number replaced, or 0,
// changing nothing, when there is none or the result and its terminator would not fit the
// capacity.
int ReplaceAllInBuffer(char* text, int capacity, const char* pattern, const char* replacement);

} // namespace VEKO_KALM
