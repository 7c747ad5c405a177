// Two loggers written from two threads at once, for a ThreadSanitizer build. Every record's
// time stamp must be the snapshot that record took: each thread reads a clock of its own
// (below), so a stamp taken from the other thread's snapshot shows the other thread's date,
// and the stamps of each log never go back.
#include "platform/local_time.h"
#include "uLogger.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace VEKO_KALM {
namespace platform {

// Stands in for the platform's local time, since the real clock cannot tell which thread's
// snapshot a stamp came from: each thread's clock starts at midnight of a day of its own in
// March 2020 and advances one millisecond with every reading.
thread_local int clockDay = 1;
thread_local int clockTicks = 0;

LocalTime GetLocalTime() {
    const int ticks = clockTicks++;
    return LocalTime{
        2020, 3, 0, clockDay, ticks / 3600000, ticks / 60000 % 60, ticks / 1000 % 60, ticks % 1000};
}

} // namespace platform
} // namespace VEKO_KALM

namespace {

constexpr int kRecords = 3000;

void Print(VEKO_KALM::uLogger& logger, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    logger.VPrint(1, 3, format, arguments); // category M, date and time of day
    va_end(arguments);
}

std::string LogName(int day) {
    return "two_loggers_day" + std::to_string(day) + ".txt";
}

// The number of records of the log that are missing, malformed, of another day or earlier
// than the record before.
int CheckLog(int day) {
    static const std::regex shape(
        "M     03/(\\d\\d)/20 (\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d\\d) \\| record (\\d+)");
    std::ifstream in(LogName(day));
    int faults = 0;
    int records = 0;
    long previous = -1;
    for (std::string line; std::getline(in, line); ++records) {
        std::smatch match;
        if (!std::regex_match(line, match, shape) || std::stoi(match[1]) != day ||
            std::stoi(match[6]) != records) {
            std::fprintf(stderr, "%s: unexpected record: %s\n", LogName(day).c_str(), line.c_str());
            ++faults;
            continue;
        }
        const long stamp =
            ((std::stol(match[2]) * 60 + std::stol(match[3])) * 60 + std::stol(match[4])) * 1000 +
            std::stol(match[5]);
        if (stamp < previous) {
            std::fprintf(stderr, "%s: stamp goes back: %s\n", LogName(day).c_str(), line.c_str());
            ++faults;
        }
        previous = stamp;
    }
    if (records != kRecords) {
        std::fprintf(stderr, "%s: %d records instead of %d\n", LogName(day).c_str(), records,
                     kRecords);
        ++faults;
    }
    return faults;
}

} // namespace

int main() {
    for (int day = 1; day <= 2; ++day)
        std::remove(LogName(day).c_str());
    {
        // Truncating loggers, so that a run never sees an earlier run's records.
        VEKO_KALM::uLogger first(LogName(1).c_str(), false);
        VEKO_KALM::uLogger second(LogName(2).c_str(), false);
        VEKO_KALM::uLogger* loggers[] = {&first, &second};
        std::thread threads[2];
        for (int day = 1; day <= 2; ++day) {
            threads[day - 1] = std::thread([day, &loggers] {
                VEKO_KALM::platform::clockDay = day;
                for (int record = 0; record < kRecords; ++record)
                    Print(*loggers[day - 1], "record %d", record);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    const int faults = CheckLog(1) + CheckLog(2);
    return faults == 0 ? 0 : 1;
}
