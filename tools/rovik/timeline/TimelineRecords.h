// The call records of a RovikIF log as rovik timeline reads them: each call with its fields,
// the summaries of the systems' calls, and the records that could not be read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rovik::timeline {

// An argument of a call as the record writes it: a number, true or false, null, a pointer in
// hexadecimal, or a text in quotes with its escapes.
struct Argument {
    std::string name;
    std::string value;
};

// "RovikIF: call NAME(ARGUMENTS) = RESULT; ANSWERED; text TEXT; process P thread T; at A us;
// D us".
struct Call {
    std::uint64_t line = 0; // in the log, from 1
    std::string stamp;      // the record prefix's time, as written
    std::string record;     // the record after its prefix
    std::string exportName;
    std::vector<Argument> arguments;
    int system = 0; // the systemId argument
    long long result = 0;
    std::string answered;  // "module", "not loaded" or "missing NAME"
    std::string text;      // "null", "RovikIF message", "release text" or the quoted text
    bool withText = false; // the call handed back an error text (text is not null)
    std::uint32_t process = 0;
    std::uint32_t thread = 0;
    std::int64_t at = 0; // microseconds since the process's first call record; negative
                         // for a call that started before the one that took that place;
                         // within 2^53 either way
    double duration = 0; // microseconds, 0 to 2^53
};

// "RovikIF: calls of system S: NAME N calls, W with an error text, median M us, 99th
// percentile P us, max X us".
struct Summary {
    std::uint64_t line = 0;
    std::string record;
    int system = 0;
    // The summary names no process: it is the one whose ReleaseSystem record of the system
    // came last before it (or, without one, whose call record of the system came last).
    bool processKnown = false;
    std::uint32_t process = 0;
    std::string exportName;
    std::uint64_t calls = 0;
    std::uint64_t withText = 0;
    double median = 0;
    double percentile99 = 0;
    double max = 0;
};

struct Malformed {
    std::uint64_t line = 0;
    std::string reason;
};

struct Log {
    std::vector<Call> calls;
    std::vector<Summary> summaries;
    std::vector<Malformed> malformed;
};

enum class LineKind { kOther, kCall, kSummary, kMalformed };

// Reads one line of a log, without its line feed (a carriage return before it is passed
// over). A line is a record when its message, after the record prefix, starts with
// "RovikIF: call"; every other line is kOther. A record that does not read, or whose times
// cannot be true (beyond 2^53 microseconds) or that names an argument twice, is kMalformed
// with the reason, which quotes the record through Shown. Fills in call or summary, whose line
// number is left to the caller.
LineKind ReadLine(std::string_view line, Call& call, Summary& summary, std::string& reason);

// Reads every line of a log's text.
Log ReadLog(std::string_view text);

// The bytes a text in quotes of a record stands for: the quotes taken off, \" and \\ and
// \xNN undone. The text as given when it is not in quotes.
std::string Unquoted(std::string_view text);

} // namespace rovik::timeline
