// The call trace's records and the per-system summaries with their histograms.
#include "CallTrace.h"

#include "Environment.h"
#include "OperationList.h"
#include "TraceControl.h"
#include "platform/fork.h"
#include "platform/processes.h"
#include "uString.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rovikif {

namespace {

constexpr std::size_t kTextLimit = 200;

// Durations in buckets that grow by 10 % from 0.1 µs: a bucket's middle is within 5 % of
// every duration in it; 300 buckets reach beyond an hour.
constexpr double kFirstBucketMicroseconds = 0.1;
constexpr double kBucketGrowth = 1.1;
constexpr std::size_t kBuckets = 300;

constexpr std::size_t kOperations = std::size(kOperationNames);
static_assert(kOperations <= std::numeric_limits<std::uint16_t>::max() &&
                  kBuckets <= std::numeric_limits<std::uint16_t>::max(),
              "an operation's index and its buckets are kept in 16 bits");

// One operation's calls on one system. The histogram holds the buckets from the fastest
// call's to the slowest call's only: the calls of one operation mostly take alike, so that
// is far fewer than all 300, and it grows only when a call lands outside it.
struct OperationCalls {
    std::uint64_t calls = 0;
    std::uint64_t withText = 0;
    double maxMicroseconds = 0;
    std::unique_ptr<std::uint32_t[]> counts; // of buckets first to first + width - 1
    std::uint16_t operation = 0;             // its index in the operation list
    std::uint16_t first = 0;
    std::uint16_t width = 0;

    // Counts a call in its bucket; raises std::bad_alloc, changing nothing, when the
    // histogram cannot grow.
    void Add(std::size_t bucket, double microseconds, bool withErrorText) {
        if (width == 0 || bucket < first || bucket >= first + width) {
            const std::size_t low = width == 0 ? bucket : std::min<std::size_t>(first, bucket);
            const std::size_t high =
                width == 0 ? bucket + 1 : std::max<std::size_t>(first + width, bucket + 1);
            auto grown = std::make_unique<std::uint32_t[]>(high - low); // zeroed
            if (width != 0)
                std::copy(counts.get(), counts.get() + width, grown.get() + (first - low));
            counts = std::move(grown);
            first = static_cast<std::uint16_t>(low);
            width = static_cast<std::uint16_t>(high - low);
        }
        ++counts[bucket - first];
        ++calls;
        withText += withErrorText ? 1 : 0;
        maxMicroseconds = std::max(maxMicroseconds, microseconds);
    }
};

// What one system's traced calls came to since its creation: the operations used, in the
// list's order.
struct SystemCalls {
    std::vector<OperationCalls> operations;

    // The operation's counts, made at its first call; raises std::bad_alloc, changing
    // nothing, when they cannot be made.
    OperationCalls& Of(std::size_t operation) {
        const auto at = std::lower_bound(
            operations.begin(), operations.end(), operation,
            [](const OperationCalls& calls, std::size_t index) { return calls.operation < index; });
        if (at != operations.end() && at->operation == operation)
            return *at;
        const auto offset = at - operations.begin();
        // Room for one more only: a system uses few operations, and each holds its place.
        if (operations.size() == operations.capacity())
            operations.reserve(operations.size() + 1);
        OperationCalls& made = *operations.emplace(operations.begin() + offset);
        made.operation = static_cast<std::uint16_t>(operation);
        return made;
    }
};

VEKO_KALM::platform::ForkHeldLock summariesLock;
std::map<int, SystemCalls>& Summaries() {
    static auto* summaries = new std::map<int, SystemCalls>; // lives as long as the process
    return *summaries;
}

std::size_t OperationIndex(const char* exportName) {
    for (std::size_t i = 0; i < kOperations; ++i) {
        if (std::strcmp(kOperationNames[i], exportName) == 0)
            return i;
    }
    return kOperations;
}

std::size_t BucketOf(double microseconds) {
    if (microseconds <= kFirstBucketMicroseconds)
        return 0;
    const double index =
        std::log(microseconds / kFirstBucketMicroseconds) / std::log(kBucketGrowth);
    return std::min<std::size_t>(static_cast<std::size_t>(index), kBuckets - 1);
}

double BucketMiddle(std::size_t bucket) {
    return kFirstBucketMicroseconds * std::pow(kBucketGrowth, static_cast<double>(bucket) + 0.5);
}

// The decimals a summary's duration is written with: whole microseconds, and one decimal
// below one, which would otherwise read as 0.
int Decimals(double microseconds) {
    return microseconds < 0.95 ? 1 : 0;
}

// The smallest duration that the fraction of the calls does not exceed, from the histogram.
double Percentile(const OperationCalls& calls, double fraction) {
    const auto wanted =
        static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(calls.calls)));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < calls.width; ++i) {
        seen += calls.counts[i];
        if (seen >= wanted && seen > 0)
            return std::min(BucketMiddle(calls.first + i), calls.maxMicroseconds);
    }
    return calls.maxMicroseconds;
}

// Microseconds since the process's first call record: the lanes of all systems line up.
std::int64_t SinceFirstRecord(std::chrono::steady_clock::time_point at) {
    static std::atomic<std::int64_t> first{0};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    std::int64_t expected = 0;
    if (first.compare_exchange_strong(expected, now))
        return 0;
    return now - expected;
}

// The module's text: its first line, quoted and escaped, cut to 200 characters. Quotes and
// backslashes get a backslash; control characters are written as in every record that
// quotes outside text (AppendEscapingControls), and bytes above 0x7f as \xNN too, so that a
// call record is ASCII alone.
void AppendModuleText(std::string& out, const char* text) {
    out += '"';
    std::size_t length = 0;
    while (text[length] != '\0' && text[length] != '\n' && length < kTextLimit)
        ++length;
    std::size_t plain = 0; // where the bytes not appended yet begin
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte != '"' && byte != '\\' && byte <= 0x7f)
            continue;
        VEKO_KALM::AppendEscapingControls(out, std::string_view(text + plain, i - plain));
        if (byte <= 0x7f) {
            out += '\\';
            out += static_cast<char>(byte);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
        plain = i + 1;
    }
    VEKO_KALM::AppendEscapingControls(out, std::string_view(text + plain, length - plain));
    out += '"';
}

void AppendText(std::string& out, const char* errorText) {
    if (errorText == nullptr)
        out += "null";
    else if (errorText == ErrorText)
        out += "RovikIF message";
    else if (errorText == ReleaseText)
        out += "release text";
    else
        AppendModuleText(out, errorText);
}

// Whether the call is a creation that made its system: no error text, and the module's
// CreateSystem answered.
bool MadeTheSystem(std::size_t operation, const CallOutcome& outcome, bool withText) {
    return (operation == static_cast<std::size_t>(Operation::CreateSystem) ||
            operation == static_cast<std::size_t>(Operation::CreateSystemFromPath)) &&
           outcome.answered == Answered::kModule && !withText;
}

void Count(int systemId, const char* exportName, double microseconds, const CallOutcome& outcome,
           bool withText) {
    const std::size_t operation = OperationIndex(exportName);
    if (operation == kOperations)
        return;
    std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(summariesLock);
    std::map<int, SystemCalls>& summaries = Summaries();
    auto system = summaries.find(systemId);
    if (system == summaries.end()) {
        if (!MadeTheSystem(operation, outcome, withText))
            return; // an id without a system: its records are all there is
        system = summaries.emplace(systemId, SystemCalls()).first;
    }
    system->second.Of(operation).Add(BucketOf(microseconds), microseconds, withText);
}

} // namespace

std::atomic<int> callTraceState{0};

bool ReadCallTraceVariable() noexcept {
    // Threads that come here at once read the same variable and store the same answer.
    bool on = false;
    try {
        on = std::strcmp(VEKO_KALM::ReadEnvironmentVariable("ROVIKIF_TRACE_CALLS"), "1") == 0;
    } catch (...) {
    }
    callTraceState.store(on ? 2 : 1, std::memory_order_relaxed);
    return on;
}

void AppendArgument(std::string& out, int value) {
    AppendArgument(out, static_cast<long long>(value));
}
void AppendArgument(std::string& out, long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    out += text;
}
void AppendArgument(std::string& out, bool value) {
    out += value ? "true" : "false";
}
void AppendArgument(std::string& out, const void* value) {
    if (value == nullptr) {
        out += "null";
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(value));
    out += text;
}
void AppendArgument(std::string& out, const int* value) {
    if (value == nullptr)
        out += "null";
    else
        AppendArgument(out, *value);
}
void AppendArgument(std::string& out, const char* text) {
    if (text == nullptr)
        out += "null";
    else
        AppendModuleText(out, text);
}
void AppendArgument(std::string& out, const std::string& text) {
    AppendModuleText(out, text.c_str());
}

bool CallRecordsWritten() noexcept {
    return VEKO_KALM::TraceControl::Instance()->level.load(std::memory_order_relaxed) >=
           VEKO_KALM::kTraceLevelLines;
}

TracedCall::TracedCall(const char* exportName) noexcept
    : exportName_(exportName), logged_(CallRecordsWritten()) {
    // The creations set the log up: the first one's record is written although it began
    // without a log.
    timed_ = logged_ || std::strncmp(exportName, "CreateSystem", 12) == 0;
    if (timed_)
        start_ = std::chrono::steady_clock::now();
}

void TracedCall::Finish(int systemId, long long result, const CallOutcome& outcome,
                        const char* errorText) noexcept {
    // Without a log nothing is written or counted.
    if (!Recorded())
        return;
    try {
        const auto end = std::chrono::steady_clock::now();
        const double microseconds = std::chrono::duration<double, std::micro>(end - start_).count();
        Count(systemId, exportName_, microseconds, outcome, errorText != nullptr);
        std::string record = "RovikIF: call ";
        record += exportName_;
        record += '(';
        record += arguments_;
        record += ") = ";
        AppendArgument(record, result);
        switch (outcome.answered) {
        case Answered::kModule:
            record += "; module";
            break;
        case Answered::kNotLoaded:
            record += "; not loaded";
            break;
        case Answered::kMissing:
            record += "; missing ";
            record += outcome.missing != nullptr ? outcome.missing : "?";
            break;
        }
        record += "; text ";
        AppendText(record, errorText);
        char tail[160];
        std::snprintf(tail, sizeof tail,
                      "; process %" PRIu32 " thread %" PRIu32 "; at %" PRId64 " us; %.1f us",
                      VEKO_KALM::platform::CurrentProcessId(),
                      VEKO_KALM::platform::CurrentThreadId(), SinceFirstRecord(start_),
                      microseconds);
        record += tail;
        VEKO_KALM::TraceLine(VEKO_KALM::kTraceMessage, "%s", record.c_str());
    } catch (...) {
        // The trace never decides what a call answers.
    }
}

void WriteCallSummary(int systemId) noexcept {
    try {
        SystemCalls calls;
        {
            std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(summariesLock);
            const auto found = Summaries().find(systemId);
            if (found == Summaries().end())
                return;
            calls = std::move(found->second);
            Summaries().erase(found);
        }
        for (const OperationCalls& operation : calls.operations) {
            const double median = Percentile(operation, 0.5);
            const double percentile99 = Percentile(operation, 0.99);
            VEKO_KALM::TraceLine(
                VEKO_KALM::kTraceMessage,
                "RovikIF: calls of system %d: %s %" PRIu64 " %s, %" PRIu64
                " with an error text, median %.*f us, 99th percentile %.*f us, max %.*f us",
                systemId, kOperationNames[operation.operation], operation.calls,
                operation.calls == 1 ? "call" : "calls", operation.withText, Decimals(median),
                median, Decimals(percentile99), percentile99, Decimals(operation.maxMicroseconds),
                operation.maxMicroseconds);
        }
    } catch (...) {
    }
}

} // namespace rovikif
