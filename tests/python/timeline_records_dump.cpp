// Prints what rovik timeline reads in a log, one JSON object a line: each call, each summary
// and each malformed record with its fields, for the test that holds the Python package's
// reader of the call records to rovik's.
//
//     timeline_records_dump LOG
#include "common/JsonText.h"
#include "timeline/TimelineRecords.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using rovik::JsonString;

// Seventeen significant digits are enough to read back exactly the same double, so the two readers
// can be compared without a tolerance. For example, 0.1 is printed as 0.10000000000000001.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Status 2 stands for wrong usage and 1 for a log that can't be opened, so a caller can tell
    // them apart.
    if (argc != 2) {
        std::fprintf(stderr, "usage: timeline_records_dump LOG\n");
        return 2;
    }
    // Binary mode keeps the line ends as they are in the log; text mode on Windows would translate
    // them.
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "timeline_records_dump: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration. The stream
    // buffer iterators copy every byte, white space included.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const rovik::timeline::Log log = rovik::timeline::ReadLog(text);
    // Calls are printed first, then summaries, then malformed records; the line field is what ties
    // each object back to its place in the log.
    for (const rovik::timeline::Call& call : log.calls) {
        std::string arguments;
        // Arguments become pairs in an array, such as ["counter","1"],["part","0"], which keeps
        // their order and any repeated name; a JSON object would not promise that. The comma is
        // left out before the first pair.
        for (const rovik::timeline::Argument& argument : call.arguments)
            arguments += std::string(arguments.empty() ? "" : ",") + "[" +
                         JsonString(argument.name) + "," + JsonString(argument.value) + "]";
        // The strings whose c_str() is passed are temporaries that live until printf returns. The
        // format puts no quotes around string fields, as JsonString supplies them.
        std::printf("{\"kind\":\"call\",\"line\":%llu,\"stamp\":%s,\"record\":%s,\"export\":%s,"
                    "\"arguments\":[%s],\"system\":%d,\"result\":%lld,\"answered\":%s,"
                    "\"text\":%s,\"with_text\":%s,\"unquoted\":%s,\"process\":%u,\"thread\":%u,"
                    "\"at\":%lld,\"duration\":%s}\n",
                    static_cast<unsigned long long>(call.line), JsonString(call.stamp).c_str(),
                    JsonString(call.record).c_str(), JsonString(call.exportName).c_str(),
                    arguments.c_str(), call.system, call.result, JsonString(call.answered).c_str(),
                    JsonString(call.text).c_str(), call.withText ? "true" : "false",
                    JsonString(rovik::timeline::Unquoted(call.text)).c_str(), call.process,
                    call.thread, static_cast<long long>(call.at), Number(call.duration).c_str());
    }
    // The process number is printed even when process_known is false, so a reader has to look at
    // that flag first.
    for (const rovik::timeline::Summary& summary : log.summaries)
        std::printf("{\"kind\":\"summary\",\"line\":%llu,\"record\":%s,\"system\":%d,"
                    "\"process_known\":%s,\"process\":%u,\"export\":%s,\"calls\":%llu,"
                    "\"with_text\":%llu,\"median\":%s,\"percentile99\":%s,\"max\":%s}\n",
                    static_cast<unsigned long long>(summary.line), JsonString(summary.record).c_str(),
                    summary.system, summary.processKnown ? "true" : "false", summary.process,
                    JsonString(summary.exportName).c_str(),
                    static_cast<unsigned long long>(summary.calls),
                    static_cast<unsigned long long>(summary.withText), Number(summary.median).c_str(),
                    Number(summary.percentile99).c_str(), Number(summary.max).c_str());
    for (const rovik::timeline::Malformed& malformed : log.malformed)
        std::printf("{\"kind\":\"malformed\",\"line\":%llu,\"reason\":%s}\n",
                    static_cast<unsigned long long>(malformed.line),
                    JsonString(malformed.reason).c_str());
    // Malformed records are part of the output and leave the status at 0.
    return 0;
}
