// rovik run: reads a session script, checks every line, then runs it on a new session.
#include "script/RunScript.h"

#include "common/ExitStatus.h"
#include "common/Options.h"
#include "common/Output.h"
#include "host/TraceSettings.h"
#include "script/Script.h"
#include "session/Session.h"
#include "session/SessionSetup.h"

#include "platform/console.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

namespace rovik {

namespace platform = VEKO_KALM::platform;

namespace {

// Reads the whole stream; false with the reason when a read fails.
bool ReadAll(std::FILE* in, std::string& text, std::string& reason) {
    char buffer[65536];
    errno = 0;
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof(buffer), in)) > 0;)
        text.append(buffer, count);
    if (std::ferror(in) == 0)
        return true;
    reason = errno != 0 ? std::strerror(errno) : "read error";
    return false;
}

// The script's text; false with the reason when it cannot be read. A directory is named
// as such on both systems: Linux opens one and fails the read, Windows refuses to open it.
bool ReadScript(const std::string& script, std::string& text, std::string& reason) {
    if (script.empty() || script == "-")
        return ReadAll(stdin, text, reason);
    std::error_code ignored;
    if (std::filesystem::is_directory(script, ignored)) {
        reason = "it is a directory";
        return false;
    }
    errno = 0;
    std::FILE* in = std::fopen(script.c_str(), "rb");
    if (in == nullptr) {
        reason = errno == ENOENT ? "no such file" : std::strerror(errno);
        return false;
    }
    const bool read = ReadAll(in, text, reason);
    std::fclose(in);
    return read;
}

// Checks every line of the script's text, then runs it on a new session; `source` names the
// script in messages.
int RunText(const Options& options, const std::string& source, std::string text) {
    // A UTF-8 byte-order mark is no part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // Every line is checked before anything is loaded; an expect line against the operation
    // of the latest line before it.
    std::vector<ScriptLine> lines;
    const OperationSpec* checked = nullptr;
    std::istringstream in(text);
    std::string lineText;
    for (std::uint64_t number = FirstScriptLine(); std::getline(in, lineText); ++number) {
        ScriptLine line;
        std::string error;
        if (!ParseLine(lineText, number, checked, line, error)) {
            std::fprintf(stderr, "%s:%s: %s\n", source.c_str(), std::to_string(number).c_str(),
                         error.c_str());
            return kExitFailed;
        }
        if (line.operation != nullptr)
            checked = line.operation;
        if (line.operation != nullptr || line.IsExpect())
            lines.push_back(std::move(line));
    }

    // From here on Ctrl-C or a request to end stops the script (a run where it has got to)
    // and every system is released; before, nothing is loaded and the default ending is
    // right.
    platform::CatchInterrupt();
    ApplyTraceLevel(options);
    Session session(options.module, options.system, stdout);
    session.SetRunErrors(Session::RunErrors::kEndTheScript);
    if (!OpenSession(options, session))
        return kExitFailed;
    int status = kExitDone;
    ExpectTally tally;
    const ScriptLine* latest = nullptr; // the operation an expect line checks
    for (const ScriptLine& line : lines) {
        // Output that cannot be written ends the script: nobody reads the rest.
        if (platform::StopRequested() || !FlushOutput())
            break;
        session.Echo(line.text);
        if (line.IsExpect()) {
            tally.Check(source, line, latest->text, session.LastAnswer());
            continue;
        }
        latest = &line;
        session.BeginAnswer();
        line.operation->run(session, line.arguments);
        // A script error that only the module could show (a simulator control it lacks)
        // ends the script where it is, as a script error found before the run ends it there.
        std::string error;
        if (session.TakeScriptError(error)) {
            std::fprintf(stderr, "%s:%s: %s\n", source.c_str(), std::to_string(line.number).c_str(),
                         error.c_str());
            status = kExitFailed;
            break;
        }
        if (session.quitRequested)
            break;
    }
    return tally.Status(EndSession(session, status));
}

} // namespace

int RunScript(const Options& options, const std::string& script) {
    const std::string name = script.empty() || script == "-" ? "<stdin>" : script;
    std::string text, reason;
    if (!ReadScript(script, text, reason)) {
        std::fprintf(stderr, "rovik: cannot read the script %s: %s\n", name.c_str(),
                     reason.c_str());
        return kExitFailed;
    }
    return RunText(options, name, std::move(text));
}

int RunLines(const Options& options, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return RunText(options, "-c", std::move(text));
}

} // namespace rovik
