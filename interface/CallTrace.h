// The call trace: with ROVIKIF_TRACE_CALLS=1 and a configured trace, one record for each call
// of an export after it returns (its arguments by name, its answer, how it was answered, its
// text, process, thread, start and duration), and at each ReleaseSystem a summary of the
// calls made on that system. Unset, a call pays one test of a flag read once per process.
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

// Arguments written in a record: integers in decimal, booleans, pointers in hexadecimal or
// null, texts quoted; for the integer out-argument, the integer behind it.
void AppendArgument(std::string& out, int value);
void AppendArgument(std::string& out, long long value);
void AppendArgument(std::string& out, bool value);
void AppendArgument(std::string& out, const void* value);
void AppendArgument(std::string& out, const int* value);
void AppendArgument(std::string& out, const char* text);
void AppendArgument(std::string& out, const std::string& text);

// One call being traced: started when made, written by Finish.
class TracedCall {
  public:
    explicit TracedCall(const char* exportName) noexcept;

    // "name=value" for the next argument.
    template <typename T> void Argument(const char* name, const T& value) {
        if (!arguments_.empty())
            arguments_ += ", ";
        arguments_ += name;
        arguments_ += '=';
        AppendArgument(arguments_, value);
    }

    // Writes the record, and counts the call for the system's summary.
    void Finish(int systemId, long long result, const CallOutcome& outcome,
                const char* errorText) noexcept;

  private:
    const char* exportName_;
    std::chrono::steady_clock::time_point start_;
    std::string arguments_;
};

// The summary records of the calls traced on the system, which are forgotten then.
void WriteCallSummary(int systemId) noexcept;

} // namespace rovikif
