// rovik timeline: reads a log, notes its malformed records, writes the page and the trace
// events.
#include "timeline/Timeline.h"

#include "common/ExitStatus.h"
#include "timeline/Page.h"
#include "timeline/TimelineRecords.h"
#include "timeline/TimelineWriters.h"

#include "platform/file_identity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace rovik {

namespace platform = VEKO_KALM::platform;

namespace {

constexpr std::size_t kMalformedListed = 5;

// The reason an open or a write failed, from errno when it tells one.
std::string Reason(int error, const char* otherwise) {
    return error != 0 ? std::strerror(error) : otherwise;
}

// The whole file, and the identity of the file read; false with the reason when it cannot be
// read.
bool ReadFile(const std::string& path, std::string& text, platform::FileIdentity& identity,
              bool& identified, std::string& reason) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        reason = "it is a directory";
        return false;
    }
    errno = 0;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        reason = errno == ENOENT ? "no such file" : Reason(errno, "cannot open it");
        return false;
    }
    identified = platform::IdentifyOpenFile(in, identity);
    char buffer[65536];
    errno = 0;
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        text.append(buffer, count);
    const bool failed = std::ferror(in) != 0;
    if (failed)
        reason = Reason(errno, "read error");
    std::fclose(in);
    return !failed;
}

// An output, opened before anything is written so that the files the paths name can be
// compared: opened to append, which makes a missing file and leaves one that is there as it
// is until it is emptied to be written.
struct Output {
    std::string path;
    const char* what = ""; // "the page", "the trace events"
    std::FILE* stream = nullptr;
    bool created = false; // the open made the file
    bool identified = false;
    platform::FileIdentity identity;

    Output(std::string outputPath, const char* outputWhat)
        : path(std::move(outputPath)), what(outputWhat) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { Close(); }

    bool Open(std::string& reason) {
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored)) {
            reason = "it is a directory";
            return false;
        }
        created = !std::filesystem::exists(path, ignored);
        errno = 0;
        stream = std::fopen(path.c_str(), "ab");
        if (stream == nullptr) {
            reason = Reason(errno, "cannot open it");
            return false;
        }
        identified = platform::IdentifyOpenFile(stream, identity);
        return true;
    }

    bool Is(const platform::FileIdentity& other, bool otherIdentified) const {
        return identified && otherIdentified && identity == other;
    }

    void Close() {
        if (stream != nullptr)
            std::fclose(stream);
        stream = nullptr;
    }

    // Removes the file when the open made it, once closed: nothing is left of a command that
    // was refused.
    void RemoveMade() {
        std::error_code ignored;
        if (created && stream == nullptr)
            std::filesystem::remove(path, ignored);
        created = false;
    }

    bool Write(const std::string& text, std::string& reason) {
        errno = 0;
        bool written = platform::EmptyOpenFile(stream);
        int error = errno;
        if (written) {
            written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
            error = errno;
        }
        const bool closed = std::fclose(stream) == 0;
        stream = nullptr;
        if (written && closed)
            return true;
        reason = Reason(error != 0 ? error : errno, "write error");
        return false;
    }
};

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

// The page's default name: the log's with ".html" appended; for two logs, the first's with
// its extension (if any) replaced by ".compare.html".
std::string DefaultPage(const std::vector<std::string>& logs) {
    if (logs.size() == 1)
        return logs[0] + ".html";
    const std::string& first = logs[0];
    const std::size_t name = first.find_last_of("/\\") + 1;
    const std::size_t dot = first.rfind('.');
    const bool extension = dot != std::string::npos && dot > name;
    return (extension ? first.substr(0, dot) : first) + ".compare.html";
}

// A log read: its text's calls and the file's identity.
struct ReadLog {
    std::string path;
    timeline::Log log;
    platform::FileIdentity identity;
    bool identified = false;
};

std::size_t LaneCount(const timeline::Log& log) {
    std::set<std::pair<std::uint32_t, int>> lanes;
    for (const timeline::Call& call : log.calls)
        lanes.emplace(call.process, call.system);
    return lanes.size();
}

std::string BaseName(std::string path) {
    const auto separator = path.find_last_of("/\\");
    if (separator != std::string::npos)
        path.erase(0, separator + 1);
    return path;
}

} // namespace

int MakeTimeline(const TimelineOptions& options) {
    if (options.logs.size() > 1 && !options.json.empty()) {
        std::fprintf(stderr, "rovik: --json takes one log: the trace events of two would be "
                             "one trace of both\n");
        return kExitUsage;
    }
    Output page(options.html.empty() ? DefaultPage(options.logs) : options.html, "the page");
    Output events(options.json, "the trace events");
    const auto sameOutputs = [&] {
        std::fprintf(stderr, "rovik: the page and the trace events would both be %s\n",
                     page.path.c_str());
        return kExitUsage;
    };
    // Spelt alike, they are refused before anything is read or made.
    if (!events.path.empty() && std::filesystem::path(page.path).lexically_normal() ==
                                    std::filesystem::path(events.path).lexically_normal())
        return sameOutputs();
    std::vector<ReadLog> logs(options.logs.size());
    for (std::size_t i = 0; i < logs.size(); ++i) {
        ReadLog& read = logs[i];
        read.path = options.logs[i];
        std::string text, reason;
        if (!ReadFile(read.path, text, read.identity, read.identified, reason)) {
            std::fprintf(stderr, "rovik: cannot read the log %s: %s\n", read.path.c_str(),
                         reason.c_str());
            return kExitFailed;
        }
        read.log = timeline::ReadLog(text);
        NoteMalformed(read.path, read.log);
        if (read.log.calls.empty()) {
            std::fprintf(stderr,
                         "rovik: %s holds no call records (RovikIF writes them when "
                         "ROVIKIF_TRACE_CALLS is 1 and VEKO_TRACE_LOGGING 1 or more)\n",
                         read.path.c_str());
            return kExitFailed;
        }
    }
    std::string reason;

    // The outputs compared by the files they name once opened, whatever their spelling: with
    // the log, with each other, with standard output.
    std::vector<Output*> outputs = {&page};
    if (!events.path.empty())
        outputs.push_back(&events);
    for (Output* output : outputs) {
        // Every output closed before any is removed: Windows removes no open file.
        const auto refuse = [&](int status) {
            for (Output* opened : outputs)
                opened->Close();
            for (Output* opened : outputs)
                opened->RemoveMade();
            return status;
        };
        if (!output->Open(reason)) {
            std::fprintf(stderr, "rovik: cannot write %s %s: %s\n", output->what,
                         output->path.c_str(), reason.c_str());
            return refuse(kExitFailed);
        }
        for (const ReadLog& read : logs) {
            if (output->Is(read.identity, read.identified)) {
                std::fprintf(stderr, "rovik: %s is the log itself, it is left as it is\n",
                             output->path.c_str());
                return refuse(kExitFailed);
            }
        }
        if (output == &events && events.Is(page.identity, page.identified))
            return refuse(sameOutputs());
    }
    // What rovik says goes to standard error when an output is standard output itself
    // ("-o /dev/stdout"), where it would be written over the output's start.
    platform::FileIdentity standardOutput;
    const bool standardIdentified = platform::IdentifyOpenFile(stdout, standardOutput);
    std::FILE* says = stdout;
    for (const Output* output : outputs) {
        if (output->Is(standardOutput, standardIdentified))
            says = stderr;
    }

    const std::string html =
        logs.size() == 1 ? timeline::WriteHtml(logs[0].log, BaseName(logs[0].path))
                         : timeline::WriteCompareHtml({&logs[0].log, BaseName(logs[0].path)},
                                                      {&logs[1].log, BaseName(logs[1].path)});
    if (!page.Write(html, reason)) {
        std::fprintf(stderr, "rovik: cannot write the page %s: %s\n", page.path.c_str(),
                     reason.c_str());
        return kExitFailed;
    }
    std::size_t lanes = 0;
    std::string calls;
    for (const ReadLog& read : logs) {
        lanes += LaneCount(read.log);
        calls += (calls.empty() ? "" : " and ") + std::to_string(read.log.calls.size());
    }
    std::fprintf(says, "rovik: %s calls on %s %s in %s\n", calls.c_str(),
                 std::to_string(lanes).c_str(), lanes == 1 ? "lane" : "lanes", page.path.c_str());
    const timeline::Log& log = logs[0].log;
    if (!events.path.empty()) {
        if (!events.Write(timeline::WriteTraceEvents(log), reason)) {
            std::fprintf(stderr, "rovik: cannot write the trace events %s: %s\n",
                         events.path.c_str(), reason.c_str());
            return kExitFailed;
        }
        std::fprintf(says, "rovik: %s trace events in %s\n",
                     std::to_string(log.calls.size()).c_str(), events.path.c_str());
    }
    return kExitDone;
}

} // namespace rovik
