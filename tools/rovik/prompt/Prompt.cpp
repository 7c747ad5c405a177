// The interactive prompt: lines read one at a time, each run as it comes.
#include "prompt/Prompt.h"

#include "common/ExitStatus.h"
#include "common/Options.h"
#include "common/Output.h"
#include "host/TraceSettings.h"
#include "prompt/Completion.h"
#include "prompt/LineReader.h"
#include "script/Script.h"
#include "script/ScriptLimits.h"
#include "session/Session.h"
#include "session/SessionSetup.h"

#include "platform/console.h"

#include <cstdio>

namespace rovik {

namespace platform = VEKO_KALM::platform;

int RunPrompt(const Options& options) {
    const bool terminal = platform::StandardInputIsTerminal();
    platform::CatchInterrupt();
    // Made before the session: the terminal's modes are saved now and given back on every
    // way out, when the reader goes.
    LineReader reader(terminal);
    ApplyTraceLevel(options);
    Session session(options.module, options.system, stdout);
    if (!OpenSession(options, session))
        return kExitFailed;
    if (terminal)
        std::printf("rovik: type \"help\" for the operations, \"quit\" to end\n");

    int status = kExitDone;
    std::string text;
    ExpectTally tally;
    const OperationSpec* checked = nullptr; // the operation an expect line checks
    std::string checkedText;
    for (int number = 1; !session.quitRequested && FlushOutput();) {
        SetOperationToCheck(checked);
        const LineReader::Result read = reader.Read("rovik> ", text);
        if (read == LineReader::Result::kInterrupted) {
            // At a terminal Ctrl-C drops the line being typed and gives a fresh prompt;
            // where no one types (a pipe, a file) it ends the session, as in a script.
            if (!terminal || platform::EndRequested() != 0)
                break;
            platform::ClearInterrupt();
            std::printf("^C\n");
            continue;
        }
        if (read == LineReader::Result::kEnd) {
            if (terminal)
                std::printf("\n"); // after the editor's ^D, the ending on a line of its own
            break;
        }
        if (read == LineReader::Result::kTooLong) {
            std::fprintf(stderr, "<stdin>:%d: %s\n", number, kLineTooLong);
            status = kExitFailed;
            break;
        }
        ScriptLine line;
        std::string error;
        const bool parsed = ParseLine(text, number++, checked, line, error);
        if (!terminal && !line.text.empty())
            session.Echo(line.text);
        if (!parsed) {
            session.Note("error: " + error);
            // An expect line after it would check the operation before the refused one.
            checked = nullptr;
            continue;
        }
        if (line.IsExpect()) {
            tally.Check("<stdin>", line, checkedText, session.LastAnswer());
        } else if (line.operation != nullptr) {
            checked = line.operation;
            checkedText = line.text;
            session.BeginAnswer();
            line.operation->run(session, line.arguments);
        }
        // At a terminal a Ctrl-C during the operation was for it (a run stops on it and
        // says where); the prompt goes on.
        if (terminal)
            platform::ClearInterrupt();
    }
    if (terminal)
        platform::ClearInterrupt();
    return tally.Status(EndSession(session, status));
}

} // namespace rovik
