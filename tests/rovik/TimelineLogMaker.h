// Logs of call records made to measure: several processes, each with systems of its own, two
// threads per process whose calls overlap, a share of calls answered with an error text, the
// summaries RovikIF writes at each release, and a quiet stretch holding a burst of calls on
// one lane alone. The same log for the same counts on every run.
#pragma once

#include <cstdint>
#include <string>

namespace rovik_test {

struct TimelineLogShape {
    std::uint64_t calls = 20000;
    int processes = 2;
    int systemsPerProcess = 4;
    int failurePercent = 30;
    int burst = 20; // calls of the burst in the quiet stretch
};

// Where the burst lies, in microseconds since each process's first call: every lane is quiet
// from quietFrom to quietTo but for the burst's calls on the first process's first system,
// which lie between burstFrom and burstTo.
struct TimelineLogFacts {
    std::uint64_t calls = 0;     // call records written
    std::uint64_t withText = 0;  // of them answered with an error text
    std::uint64_t summaries = 0; // summary records written
    double quietFrom = 0, quietTo = 0, burstFrom = 0, burstTo = 0;
    std::uint64_t burstLine = 0; // the log line of the burst's first call; the others follow
};

// Writes the log to path; false when it cannot be written.
bool WriteTimelineLog(const TimelineLogShape& shape, const std::string& path,
                      TimelineLogFacts& facts);

} // namespace rovik_test
