// rovik timeline: reads a log, notes its malformed records, writes the page and the trace
// events.
#include "Timeline.h"

#include "Commands.h"
#include "TimelineRecords.h"
#include "TimelineWriters.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace rovik {

namespace {

constexpr std::size_t kMalformedListed = 5;

// The whole file; false with the reason when it cannot be read.
bool ReadFile(const std::string& path, std::string& text, std::string& reason) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        reason = "it is a directory";
        return false;
    }
    errno = 0;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        reason = errno == ENOENT ? "no such file" : std::strerror(errno);
        return false;
    }
    char buffer[65536];
    errno = 0;
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, count);
    const bool failed = std::ferror(in) != 0;
    if (failed)
        reason = errno != 0 ? std::strerror(errno) : "read error";
    std::fclose(in);
    return !failed;
}

bool WriteFile(const std::string& path, const std::string& text, std::string& reason) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        reason = "it is a directory";
        return false;
    }
    errno = 0;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        reason = errno != 0 ? std::strerror(errno) : "cannot open it";
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int savedErrno = errno;
    const bool closed = std::fclose(out) == 0;
    if (written && closed)
        return true;
    reason = savedErrno != 0 ? std::strerror(savedErrno)
             : errno != 0    ? std::strerror(errno)
                             : "write error";
    return false;
}

// Whether the two paths name one existing file.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

void NoteMalformed(const std::string& name, const timeline::Log& log) {
    if (log.malformed.empty())
        return;
    std::string note = "rovik: " + name + ": skipped " + std::to_string(log.malformed.size()) +
                       (log.malformed.size() == 1 ? " malformed record" : " malformed records");
    for (std::size_t i = 0; i < log.malformed.size() && i < kMalformedListed; ++i)
        note += std::string(i == 0 ? ": " : "; ") + "line " +
                std::to_string(log.malformed[i].line) + ", " + log.malformed[i].reason;
    if (log.malformed.size() > kMalformedListed)
        note += "; and " + std::to_string(log.malformed.size() - kMalformedListed) + " more";
    std::fprintf(stderr, "%s\n", note.c_str());
}

} // namespace

int MakeTimeline(const TimelineOptions& options) {
    const std::string html = options.html.empty() ? options.log + ".html" : options.html;
    if (!options.json.empty() && (std::filesystem::path(html).lexically_normal() ==
                                      std::filesystem::path(options.json).lexically_normal() ||
                                  SameFile(html, options.json))) {
        std::fprintf(stderr, "rovik: the page and the trace events would both be %s\n",
                     html.c_str());
        return kExitUsage;
    }
    std::string text, reason;
    if (!ReadFile(options.log, text, reason)) {
        std::fprintf(stderr, "rovik: cannot read the log %s: %s\n", options.log.c_str(),
                     reason.c_str());
        return kExitFailed;
    }
    const timeline::Log log = timeline::ReadLog(text);
    NoteMalformed(options.log, log);
    if (log.calls.empty()) {
        std::fprintf(stderr,
                     "rovik: %s holds no call records (RovikIF writes them when "
                     "ROVIKIF_TRACE_CALLS is 1 and VEKO_TRACE_LOGGING 1 or more)\n",
                     options.log.c_str());
        return kExitFailed;
    }

    for (const std::string* output : {&html, &options.json}) {
        if (!output->empty() && SameFile(*output, options.log)) {
            std::fprintf(stderr, "rovik: %s is the log itself, it is left as it is\n",
                         output->c_str());
            return kExitFailed;
        }
    }

    std::string name = options.log;
    const auto separator = name.find_last_of("/\\");
    if (separator != std::string::npos)
        name.erase(0, separator + 1);
    if (!WriteFile(html, timeline::WriteHtml(log, name), reason)) {
        std::fprintf(stderr, "rovik: cannot write the page %s: %s\n", html.c_str(), reason.c_str());
        return kExitFailed;
    }
    std::size_t lanes = 0;
    for (const timeline::ProcessLanes& process : timeline::ArrangeLanes(log))
        lanes += process.lanes.size();
    std::printf("rovik: %s calls on %s %s in %s\n", std::to_string(log.calls.size()).c_str(),
                std::to_string(lanes).c_str(), lanes == 1 ? "lane" : "lanes", html.c_str());
    if (!options.json.empty()) {
        if (!WriteFile(options.json, timeline::WriteTraceEvents(log), reason)) {
            std::fprintf(stderr, "rovik: cannot write the trace events %s: %s\n",
                         options.json.c_str(), reason.c_str());
            return kExitFailed;
        }
        std::printf("rovik: %s trace events in %s\n", std::to_string(log.calls.size()).c_str(),
                    options.json.c_str());
    }
    return kExitDone;
}

} // namespace rovik
