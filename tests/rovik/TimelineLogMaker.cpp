// The logs of TimelineLogMaker.h, from a fixed sequence of numbers.
#include "TimelineLogMaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace rovik_test {

namespace {

// One kind of call the log can hold. Its arguments serve as a snprintf format that is given a
// single unsigned value, so an entry may use %u at most once.
struct Operation {
    const char* name;
    const char* arguments; // after systemId; %u stands for a small number
    // The share of this entry among the drawn calls, relative to the sum of all weights: the sum
    // is 78, so GetCurrentState with 30 makes up about 38 percent.
    int weight;
};

// A host that polls the state in a loop, reads its counters and programs its units.
const Operation kOperations[] = {
    {"GetCurrentState", ", state=0x7ffd5c2e0a10", 30},
    {"ReadCounterValue", ", counter=%u, part=0, value=0x7ffd5c2e0a18", 10},
    {"ReadTimerValue", ", timer=%u, value=0x7ffd5c2e0a20", 5},
    {"ProgramRovik", ", unit=0x7ffd5c2e0a28, mode=%u, data=0x7ffd5c2e0a30", 6},
    {"ProgramRovikInDetectMode", ", unit=0x7ffd5c2e0a28, mode=%u", 2},
    {"ReleaseRovik", ", unit=%u, restart=false", 4},
    {"DisableRovik", ", unit=0x7ffd5c2e0a28, index=%u, flag=false", 2},
    {"EnableAllRovik", "", 1},
    {"GetStopCpuJobNumber", "", 5},
    {"HasPreciseBP", "", 1},
    {"IsPreciseBP", ", job=%u", 1},
    {"GetDPMask", ", mask=0x7ffd5c2e0a38", 1},
    {"ReserveEmuPin", ", pin=%u", 2},
    {"ReleaseEmuPin", ", pin=%u", 2},
    {"CreateMacro", ", macro=\"step %u\"", 1},
    {"RovikPreRun", "", 4},
    {"ConvertCounterValue", ", value=%u", 1},
};

// The texts carry their own outer quotes, as they go into the record unchanged. The last one holds
// escaped quotes, so a reader can't simply end the text at the next quote.
const char* const kTexts[] = {
    "\"simulator: unit out of range (0-6)\"",
    "\"simulator: the comparator holds a job already\"",
    "\"simulator: counter index out of range (0-2)\"",
    "\"simulator: no free comparator of that kind\"",
    "\"simulator: the unit holds no job\"",
    "\"simulator: pin \\\"7\\\" is reserved\"",
};

// A linear congruential generator with a fixed start, so the same shape gives the same log on
// every run. Each draw moves the state on: adding, removing or reordering one changes everything
// drawn after it.
class Numbers {
  public:
    // Returns a number from 0 to bound - 1; bound must not be zero.
    std::uint64_t Next(std::uint64_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so only the upper 31 bits
        // are used.
        return (state_ >> 33) % bound;
    }

  private:
    std::uint64_t state_ = 20261230;
};

// One system within one process, with what its closing summaries need.
struct LaneState {
    int system = 0;
    double lastStart = -1; // of the last call, -1 when the next may not overlap it
    // The latest end of the lane's calls, which need not belong to the last one started.
    double lastEnd = 0;
    // Durations by call name; the map's order is also the order of the summary lines.
    std::map<std::string, std::vector<double>> durations;
    std::map<std::string, std::uint64_t> withText;
};

struct ProcessState {
    std::uint32_t id = 0;
    // Microseconds since the log's start, shared by all lanes of the process.
    double clock = 0;
    std::vector<LaneState> lanes;
};

// Collects lines and writes them in blocks of a little over 1 MiB. It does not close the file,
// which must stay open until the writer is destroyed, because the destructor flushes.
class Writer {
  public:
    explicit Writer(std::FILE* out) : out_(out) {}
    ~Writer() { Flush(); }
    void Line(const char* text, std::size_t length) {
        buffer_.append(text, length);
        buffer_ += '\n';
        if (buffer_.size() > (1u << 20))
            Flush();
    }
    void Flush() {
        // After one failed write nothing more is written and ok_ stays false; the buffer is still
        // cleared, so it can't keep growing.
        ok_ = ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size();
        buffer_.clear();
    }
    bool Ok() const { return ok_; }

  private:
    std::FILE* out_;
    std::string buffer_;
    bool ok_ = true;
};

} // namespace

// Writes the creations of all systems, then the drawn calls with a quiet stretch and a burst
// halfway, then each system's release followed by its summaries. While writing, it notes in facts
// what a reader should find. Returns false if the file can't be opened, written or closed.
bool WriteTimelineLog(const TimelineLogShape& shape, const std::string& path,
                      TimelineLogFacts& facts) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    // Starts from fresh values, since the counters below only add to what is there.
    facts = TimelineLogFacts();
    Numbers numbers;
    int totalWeight = 0;
    for (const Operation& operation : kOperations)
        totalWeight += operation.weight;
    bool ok = true;
    {
        // The inner scope destroys the writer, and so runs its last flush, before the file is
        // closed.
        Writer writer(out);
        char line[512];
        char arguments[160];
        // Writes one call record and books it in facts and in the lane, so the counts and
        // summaries can't drift from the lines. Every call in the log goes through here.
        const auto record = [&](const ProcessState& process, LaneState& lane, bool second,
                                const char* name, const char* extra, double start, double duration,
                                bool failed) {
            // Converts microseconds to milliseconds and adds nine hours: a start of 1500000 is
            // stamped 09:00:01:500.
            const std::uint64_t milliseconds = static_cast<std::uint64_t>(start / 1000) + 32400000;
            const char* text = "null";
            const char* answered = "module";
            long long result = 0;
            if (failed) {
                // Gives -2 to -7; one failure in ten then becomes a "not loaded" answer with
                // result 1 instead.
                result = -2 - static_cast<long long>(numbers.Next(6));
                if (numbers.Next(10) == 0) {
                    answered = "not loaded";
                    text = "RovikIF message";
                    result = 1;
                } else {
                    text = kTexts[numbers.Next(sizeof kTexts / sizeof kTexts[0])];
                }
            }
            // snprintf returns the length the full text needs, and that length is handed to the
            // writer, so a longer record format must still fit in line.
            const int length = std::snprintf(
                line, sizeof line,
                "M     %02u:%02u:%02u:%03u | RovikIF: call %s(systemId=%d%s) = %lld; %s; text %s; "
                "process %u thread %u; at %lld us; %.1f us",
                static_cast<unsigned>(milliseconds / 3600000 % 24),
                static_cast<unsigned>(milliseconds / 60000 % 60),
                static_cast<unsigned>(milliseconds / 1000 % 60),
                static_cast<unsigned>(milliseconds % 1000), name, lane.system, extra, result,
                answered, text, process.id, process.id + (second ? 1 : 0),
                static_cast<long long>(start), duration);
            writer.Line(line, static_cast<std::size_t>(length));
            ++facts.calls;
            facts.withText += failed ? 1 : 0;
            // Rounded to the tenth that the record prints, so the summaries are computed from the
            // same values a reader of the log gets.
            lane.durations[name].push_back(std::round(duration * 10) / 10);
            lane.withText[name] += failed ? 1 : 0;
            lane.lastEnd = std::max(lane.lastEnd, start + duration);
        };
        const auto call = [&](ProcessState& process, LaneState& lane, const Operation& operation,
                              bool failed) {
            // No number is drawn when the lane has no earlier start to overlap; otherwise one call
            // in four overlaps.
            const bool overlap = lane.lastStart >= 0 && numbers.Next(4) == 0;
            double start = process.clock;
            if (overlap) {
                // Starts 1 us after the lane's previous call and leaves the clock alone; the
                // record then names the process's second thread.
                start = lane.lastStart + 1;
            } else {
                // Moves on by 20 to 219 us, whatever the last call's duration, so a long call may
                // still be running when the next one starts.
                process.clock += 20 + static_cast<double>(numbers.Next(200));
                if (numbers.Next(500) == 0)
                    process.clock += 20000; // a pause
                start = process.clock;
            }
            // Usually 0.5 to 30.4 us; about one call in 200 takes 2000 us longer.
            double duration = 0.5 + static_cast<double>(numbers.Next(300)) / 10;
            if (numbers.Next(200) == 0)
                duration += 2000;
            std::snprintf(arguments, sizeof arguments, operation.arguments,
                          static_cast<unsigned>(numbers.Next(4)));
            record(process, lane, overlap, operation.name, arguments, start, duration, failed);
            lane.lastStart = start;
        };

        std::vector<ProcessState> processes(static_cast<std::size_t>(shape.processes));
        for (int p = 0; p < shape.processes; ++p) {
            ProcessState& process = processes[static_cast<std::size_t>(p)];
            // Ids are 100 apart, so the second thread's id, the process id plus one, never equals
            // another process's id.
            process.id = 3100 + 100 * static_cast<std::uint32_t>(p);
            // With three systems per process, the first process gets 1, 2 and 3 and the second 1,
            // 2 and 6.
            for (int s = 0; s < shape.systemsPerProcess; ++s) {
                LaneState lane;
                // The processes share system 1 and 2; the others are their own.
                lane.system = s < 2 ? s + 1 : s + 1 + p * shape.systemsPerProcess;
                process.lanes.push_back(lane);
            }
            for (LaneState& lane : process.lanes) {
                record(process, lane, false, "CreateSystem",
                       ", modulePath=\"/opt/modules/sim.dll\", hostData1=null, hostData2=null",
                       process.clock, 850.5, false);
                // Longer than the 850.5 us of a creation, so the creations in one process follow
                // each other without overlap.
                process.clock += 900;
            }
        }
        const std::uint64_t opening = facts.calls;
        const std::uint64_t closing = static_cast<std::uint64_t>(shape.processes) *
                                      static_cast<std::uint64_t>(shape.systemsPerProcess);
        // The comparison keeps the unsigned subtraction from wrapping. For 1000 calls, two
        // processes of three systems and a burst of 20, it leaves 1000 - 6 - 6 - 20 = 968. At 0
        // the loop below doesn't run, and no burst is written either.
        const std::uint64_t middle =
            shape.calls > opening + closing + static_cast<std::uint64_t>(shape.burst)
                ? shape.calls - opening - closing - static_cast<std::uint64_t>(shape.burst)
                : 0;
        for (std::uint64_t i = 0; i < middle; ++i) {
            if (i == middle / 2) {
                // The quiet stretch: every lane's calls over, the burst, then quiet again.
                double quiet = 0;
                for (ProcessState& process : processes) {
                    quiet = std::max(quiet, process.clock);
                    for (LaneState& lane : process.lanes)
                        quiet = std::max(quiet, lane.lastEnd);
                }
                // If the last activity ends at 50000.4, the quiet begins at 51001 and the burst at
                // 52001.
                facts.quietFrom = std::ceil(quiet) + 1000;
                facts.burstFrom = facts.quietFrom + 1000;
                ProcessState& first = processes[0];
                // So far each line of the file is a call, so the count plus one is the burst's
                // first line, counted from 1.
                facts.burstLine = facts.calls + 1; // the summaries come last
                // The burst takes the operations in table order, on one lane. Calls of 80 us start
                // 200 us apart, so none overlap, and every third one fails, beginning with the
                // second.
                for (int b = 0; b < shape.burst; ++b) {
                    const Operation& operation =
                        kOperations[static_cast<std::size_t>(b) %
                                    (sizeof kOperations / sizeof kOperations[0])];
                    std::snprintf(arguments, sizeof arguments, operation.arguments, 1u);
                    record(first, first.lanes[0], false, operation.name, arguments,
                           facts.burstFrom + 200 * b, 80, b % 3 == 1);
                }
                facts.burstTo = facts.burstFrom + 200 * (shape.burst - 1) + 80;
                facts.quietTo = facts.burstTo + 1000;
                // All clocks jump past the quiet stretch, and the cleared lastStart keeps the next
                // call from starting 1 us after one that came before it.
                for (ProcessState& process : processes) {
                    process.clock = facts.quietTo;
                    for (LaneState& lane : process.lanes)
                        lane.lastStart = -1;
                }
            }
            ProcessState& process = processes[static_cast<std::size_t>(
                i % static_cast<std::uint64_t>(shape.processes))];
            LaneState& lane = process.lanes[numbers.Next(process.lanes.size())];
            int pick = static_cast<int>(numbers.Next(static_cast<std::uint64_t>(totalWeight)));
            std::size_t chosen = 0;
            // Walks the table, taking off weights: a pick of 42 becomes 12, then 2, which is below
            // 5 and chooses ReadTimerValue. As pick starts below the total weight, the walk ends
            // inside the table.
            while (pick >= kOperations[chosen].weight)
                pick -= kOperations[chosen++].weight;
            call(process, lane, kOperations[chosen],
                 static_cast<int>(numbers.Next(100)) < shape.failurePercent);
        }
        char summary[256];
        for (ProcessState& process : processes) {
            for (LaneState& lane : process.lanes) {
                // The release starts after the lane's last call has ended, even if that call
                // outlasted the clock.
                process.clock = std::max(process.clock, lane.lastEnd) + 100;
                record(process, lane, false, "ReleaseSystem", "", process.clock, 120.4, false);
                // The release is already booked, so it gets a summary like the other calls.
                // Systems 1 and 2 get separate summaries from each process, and these lines name
                // no process.
                for (auto& [name, durations] : lane.durations) {
                    std::sort(durations.begin(), durations.end());
                    const std::size_t n = durations.size();
                    // For an even count this is the lower of the two middle values: of four, the
                    // second.
                    const double median = durations[(n - 1) / 2];
                    // The nearest rank: for 150 values, 148.5 is rounded up to the 149th, at index
                    // 148. A single value gives index 0.
                    const double p99 = durations[static_cast<std::size_t>(
                                                     std::ceil(0.99 * static_cast<double>(n))) -
                                                 1];
                    const int length = std::snprintf(
                        summary, sizeof summary,
                        "M     09:59:59:999 | RovikIF: calls of system %d: %s %zu %s, %llu with "
                        "an error text, median %.1f us, 99th percentile %.1f us, max %.1f us",
                        lane.system, name.c_str(), n, n == 1 ? "call" : "calls",
                        static_cast<unsigned long long>(lane.withText[name]), median, p99,
                        durations.back());
                    writer.Line(summary, static_cast<std::size_t>(length));
                    ++facts.summaries;
                }
            }
        }
        // Flushed here because the destructor's flush would come too late for Ok() to report a
        // failure.
        writer.Flush();
        ok = writer.Ok();
    }
    // fclose stands first so that the file is closed even after a failed write.
    return std::fclose(out) == 0 && ok;
}

} // namespace rovik_test
