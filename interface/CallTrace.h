// The call trace: with ROVIKIF_TRACE_CALLS=1 and a configured trace, one record for each call
// of an export after it returns (its arguments by name, its answer, how it was answered, its
// text, process, thread, start and duration), and at each ReleaseSystem a summary of the
// calls made on that system since its creation. Unset, a call pays one test of a flag read
// once per process; set without a log (trace level unset or 0), a forwarded call one look at
// the level more, and nothing is timed, allocated or kept. Calls on an id without a system
// get their records only: a system's summary is made by its creation and ends with its
// release.
#pragma once

#include "ErrorText.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace rovikif {

// How a call was answered.
enum class Answered { kModule, kNotLoaded, kMissing };

struct CallOutcome {
    Answered answered = Answered::kNotLoaded;
    const char* missing = nullptr; // the entry point's name, for kMissing
};

// Whether ROVIKIF_TRACE_CALLS is 1, read at the first call of the process. Inline: every call
// asks, and with the variable unset that is one load and one comparison.
extern std::atomic<int> callTraceState; // 0 not read yet, 1 off, 2 on
bool ReadCallTraceVariable() noexcept;
inline bool CallTraceOn() noexcept {
    const int state = callTraceState.load(std::memory_order_relaxed);
    if (state != 0)
        return state == 2;
    return ReadCallTraceVariable();
}

// Whether call records are written: a log at trace level 1 or more.
bool CallRecordsWritten() noexcept;

// Whether a forwarded call is traced: the call trace on, and a log to take its record. Only a
// creation sets a log up, so without one a forwarded call takes the untraced path.
inline bool ForwardedCallTraced() noexcept {
    return CallTraceOn() && CallRecordsWritten();
}

// Arguments written in a record: integers in decimal, booleans, pointers in hexadecimal or
// null, texts quoted; for the integer out-argument, the integer behind it.
void AppendArgument(std::string& out, int value);
void AppendArgument(std::string& out, long long value);
void AppendArgument(std::string& out, bool value);
void AppendArgument(std::string& out, const void* value);
void AppendArgument(std::string& out, const int* value);
void AppendArgument(std::string& out, const char* text);
void AppendArgument(std::string& out, const std::string& text);

// One call being traced: started when made, written by Finish. Without a log when it begins
// only a creation is timed, since it may set the log up; any other call then costs a test of
// a flag at each step.
class TracedCall {
  public:
    explicit TracedCall(const char* exportName) noexcept;

    // "name=value" for the next argument, kept only when the record is written.
    template <typename T> void Argument(const char* name, const T& value) {
        if (!Recorded())
            return;
        if (!arguments_.empty())
            arguments_ += ", ";
        arguments_ += name;
        arguments_ += '=';
        AppendArgument(arguments_, value);
    }

    // Writes the record, and counts the call in the system's summary: a creation that
    // succeeds makes the summary, other calls count only in one there is.
    void Finish(int systemId, long long result, const CallOutcome& outcome,
                const char* errorText) noexcept;

  private:
    // Whether the call is on record: it began with a log, or it is a creation that has one
    // now.
    bool Recorded() const noexcept { return timed_ && (logged_ || CallRecordsWritten()); }

    const char* exportName_;
    std::chrono::steady_clock::time_point start_;
    std::string arguments_;
    bool logged_ = false; // a log when the call began
    bool timed_ = false;  // start_ taken
};

// The summary records of the calls traced on the system, which are forgotten then (also
// when no log takes the records any more).
void WriteCallSummary(int systemId) noexcept;

} // namespace rovikif
