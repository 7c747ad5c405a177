#include "Commands.h"
#include "Output.h"
#include "Script.h"
#include "Session.h"

#include "platform/console.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace rovik {

namespace platform = VEKO_KALM::platform;

namespace {

bool ReadScript(const std::string& script, std::string& text) {
    std::ostringstream contents;
    if (script.empty() || script == "-") {
        contents << std::cin.rdbuf();
    } else {
        std::ifstream in(script, std::ios::binary);
        if (!in)
            return false;
        contents << in.rdbuf();
    }
    text = contents.str();
    return true;
}

} // namespace

int RunScript(const Options& options, const std::string& script) {
    const std::string name = script.empty() || script == "-" ? "<stdin>" : script;
    std::string text;
    if (!ReadScript(script, text)) {
        std::fprintf(stderr, "rovik: cannot read the script %s\n", name.c_str());
        return kExitFailed;
    }
    // Every line is checked before anything is loaded.
    std::vector<ScriptLine> lines;
    std::istringstream in(text);
    std::string lineText;
    for (int number = 1; std::getline(in, lineText); ++number) {
        ScriptLine line;
        std::string error;
        if (!ParseLine(lineText, number, line, error)) {
            std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), number, error.c_str());
            return kExitFailed;
        }
        if (line.operation != nullptr)
            lines.push_back(std::move(line));
    }

    // From here on Ctrl-C or a request to end stops the script (a run where it has got to)
    // and every system is released; before, nothing is loaded and the default ending is
    // right.
    platform::CatchInterrupt();
    ApplyTraceLevel(options);
    Session session(options.module, options.system, stdout);
    if (!OpenSession(options, session))
        return kExitFailed;
    for (const ScriptLine& line : lines) {
        // Output that cannot be written ends the script: nobody reads the rest.
        if (platform::StopRequested() || !FlushOutput())
            break;
        session.Echo(line);
        line.operation->run(session, line.arguments);
        if (session.quitRequested)
            break;
    }
    return EndSession(session, kExitDone);
}

} // namespace rovik
