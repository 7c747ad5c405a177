// The call trace's records and the per-system summaries with their fixed-size histograms.
#include "CallTrace.h"

#include "Environment.h"
#include "OperationList.h"
#include "TraceControl.h"
#include "platform/fork.h"
#include "platform/processes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace rovikif {

namespace {

constexpr std::size_t kTextLimit = 200;

// Durations in buckets that grow by 10 % from 0.1 µs: a bucket's middle is within 5 % of
// every duration in it; 300 buckets reach beyond an hour.
constexpr double kFirstBucketMicroseconds = 0.1;
constexpr double kBucketGrowth = 1.1;
constexpr std::size_t kBuckets = 300;

struct OperationCalls {
    std::uint64_t calls = 0;
    std::uint64_t withText = 0;
    double maxMicroseconds = 0;
    std::array<std::uint32_t, kBuckets> buckets{};
};

constexpr std::size_t kOperations = std::size(kOperationNames);

// What one system's traced calls came to, by operation, in the list's order; an operation's
// counts are made at its first call on the system.
struct SystemCalls {
    std::array<std::unique_ptr<OperationCalls>, kOperations> operations;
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

// The smallest duration that the fraction of the calls does not exceed, from the histogram.
double Percentile(const OperationCalls& calls, double fraction) {
    const auto wanted =
        static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(calls.calls)));
    std::uint64_t seen = 0;
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
        seen += calls.buckets[bucket];
        if (seen >= wanted && seen > 0)
            return std::min(BucketMiddle(bucket), calls.maxMicroseconds);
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

// The module's text: its first line, quoted and escaped, cut to 200 characters.
void AppendModuleText(std::string& out, const char* text) {
    out += '"';
    std::size_t written = 0;
    for (const char* c = text; *c != '\0' && *c != '\n' && written < kTextLimit; ++c, ++written) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte > 0x7e) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += static_cast<char>(byte);
        }
    }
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

void Count(int systemId, const char* exportName, double microseconds, bool withText) {
    const std::size_t index = OperationIndex(exportName);
    if (index == kOperations)
        return;
    std::lock_guard<VEKO_KALM::platform::ForkHeldLock> hold(summariesLock);
    std::unique_ptr<OperationCalls>& calls = Summaries()[systemId].operations[index];
    if (!calls)
        calls = std::make_unique<OperationCalls>();
    ++calls->calls;
    calls->withText += withText ? 1 : 0;
    calls->maxMicroseconds = std::max(calls->maxMicroseconds, microseconds);
    ++calls->buckets[BucketOf(microseconds)];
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

TracedCall::TracedCall(const char* exportName) noexcept
    : exportName_(exportName), start_(std::chrono::steady_clock::now()) {}

void TracedCall::Finish(int systemId, long long result, const CallOutcome& outcome,
                        const char* errorText) noexcept {
    try {
        const auto end = std::chrono::steady_clock::now();
        const double microseconds = std::chrono::duration<double, std::micro>(end - start_).count();
        Count(systemId, exportName_, microseconds, errorText != nullptr);
        if (VEKO_KALM::TraceControl::Instance()->level < VEKO_KALM::kTraceLevelLines)
            return;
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
        for (std::size_t i = 0; i < kOperations; ++i) {
            const OperationCalls* operation = calls.operations[i].get();
            if (operation == nullptr)
                continue;
            VEKO_KALM::TraceLine(
                VEKO_KALM::kTraceMessage,
                "RovikIF: calls of system %d: %s %" PRIu64 " calls, %" PRIu64
                " with an error text, median %.0f us, 99th percentile %.0f us, max %.0f us",
                systemId, kOperationNames[i], operation->calls, operation->withText,
                Percentile(*operation, 0.5), Percentile(*operation, 0.99),
                operation->maxMicroseconds);
        }
    } catch (...) {
    }
}

} // namespace rovikif
