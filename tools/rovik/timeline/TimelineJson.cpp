// The calls of a log as trace events (Trace Event Format JSON), which trace viewers open.
#include "common/JsonText.h"
#include "timeline/TimelineWriters.h"

#include <charconv>
#include <cstdio>
#include <set>
#include <utility>

namespace rovik::timeline {

// std::to_chars gives the shortest digits that read back as the same double, with a point in
// whatever locale: 12.5 stays "12.5". It writes no terminating zero, so the string is built up to
// written.ptr; 32 characters hold the longest form a double takes here.
std::string FormatNumber(double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

std::string WriteTraceEvents(const Log& log) {
    std::string out = "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n";
    bool first = true;
    // JSON allows no comma after the last element, so the separator goes before each event except
    // the first.
    const auto event = [&](const std::string& text) {
        if (!first)
            out += ",\n";
        first = false;
        out += text;
    };

    // Names for the viewer's tracks: "process P", and "system S" sorted by system id.
    std::set<std::uint32_t> processes;
    // Keyed by process and system together: system 1 of two processes gives two tracks, each named
    // once, at its first call.
    std::set<std::pair<std::uint32_t, int>> systems;
    for (const Call& call : log.calls) {
        if (processes.insert(call.process).second)
            event(
                "{\"name\":\"process_name\",\"ph\":\"M\",\"pid\":" + std::to_string(call.process) +
                ",\"tid\":0,\"args\":{\"name\":\"process " + std::to_string(call.process) + "\"}}");
        if (systems.emplace(call.process, call.system).second) {
            const std::string track = "\"pid\":" + std::to_string(call.process) +
                                      ",\"tid\":" + std::to_string(call.system);
            event("{\"name\":\"thread_name\",\"ph\":\"M\"," + track +
                  ",\"args\":{\"name\":\"system " + std::to_string(call.system) + "\"}}");
            event("{\"name\":\"thread_sort_index\",\"ph\":\"M\"," + track +
                  ",\"args\":{\"sort_index\":" + std::to_string(call.system) + "}}");
        }
    }

    for (const Call& call : log.calls) {
        std::string arguments;
        for (const Argument& argument : call.arguments) {
            if (!arguments.empty())
                arguments += ',';
            // A value goes in as a string holding the log's own spelling: the number 5 becomes
            // "5", while a text keeps its quotes inside the string, so the two stay apart.
            arguments += JsonString(argument.name) + ':' + JsonString(argument.value);
        }
        // Start and duration are already in microseconds, the unit of "ts" and "dur". The track is
        // the system, so the thread that made the call is kept among the arguments.
        event("{\"name\":" + JsonString(call.exportName) +
              ",\"cat\":\"call\",\"ph\":\"X\",\"ts\":" + std::to_string(call.at) + ",\"dur\":" +
              FormatNumber(call.duration) + ",\"pid\":" + std::to_string(call.process) +
              ",\"tid\":" + std::to_string(call.system) + ",\"args\":{\"arguments\":{" + arguments +
              "},\"result\":" + std::to_string(call.result) +
              ",\"answered\":" + JsonString(call.answered) +
              ",\"text\":" + (call.withText ? JsonString(Unquoted(call.text)) : "null") +
              ",\"with error text\":" + (call.withText ? "true" : "false") +
              ",\"thread\":" + std::to_string(call.thread) + ",\"time\":" + JsonString(call.stamp) +
              ",\"log line\":" + std::to_string(call.line) + "}}");
    }
    out += "\n]}\n";
    return out;
}

} // namespace rovik::timeline
