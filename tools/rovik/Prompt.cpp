#include "Commands.h"
#include "LineReader.h"
#include "Script.h"
#include "Session.h"

#include "platform/console.h"

#include <cstdio>

namespace rovik {

namespace platform = VEKO_KALM::platform;

int RunPrompt(const Options& options) {
    const bool terminal = platform::StandardInputIsTerminal();
    platform::CatchInterrupt();
    ApplyTraceLevel(options);
    Session session(options.module, options.system, stdout);
    if (!OpenSession(options, session))
        return kExitFailed;
    if (terminal)
        std::printf("rovik: type \"help\" for the operations, \"quit\" to end\n");
    std::fflush(stdout);

    LineReader reader(terminal);
    std::string text;
    for (int number = 1; !session.quitRequested && !platform::Interrupted(); ++number) {
        if (reader.Read("rovik> ", text) != LineReader::Result::kLine)
            break;
        ScriptLine line;
        std::string error;
        const bool parsed = ParseLine(text, number, line, error);
        if (!terminal && !line.text.empty())
            session.Echo(line);
        if (!parsed) {
            session.Note("error: " + error);
            continue;
        }
        if (line.operation != nullptr)
            line.operation->run(session, line.arguments);
    }
    if (platform::Interrupted())
        std::printf("\nrovik: interrupted\n");
    session.ReleaseAll();
    return kExitDone;
}

} // namespace rovik
