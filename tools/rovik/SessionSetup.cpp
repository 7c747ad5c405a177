// The opening and ending of rovik's sessions: the system created, or why it cannot be; why
// they stopped, every system released, the exit status.
#include "SessionSetup.h"

#include "Commands.h"
#include "Session.h"

#include "platform/console.h"

#include <cstdio>

namespace rovik {

namespace platform = VEKO_KALM::platform;

bool OpenSession(const Options& options, Session& session) {
    std::printf("rovik: module %s\n", options.module.c_str());
    std::printf("> CreateSystem (system %d)\n", options.system);
    if (!session.Create(options.system)) {
        const Session::Creation creation = session.LastCreation();
        std::string why;
        if (!creation.errorText)
            why = "its CreateSystem answered " + std::to_string(creation.result) +
                  " without an error text";
        else if (creation.result != 1)
            why = "its CreateSystem answered " + std::to_string(creation.result) +
                  " with an error text";
        else if ((why = WhyModuleCannotBeLoaded(options.module)).empty())
            why = "its CreateSystem raised an exception or reported an error";
        std::fprintf(stderr, "rovik: system %d cannot be created from %s: %s\n", options.system,
                     options.module.c_str(), why.c_str());
        std::fflush(stderr);
        return false;
    }
    ReportTraceLog(options);
    return true;
}

int EndSession(Session& session, int status) {
    if (const int end = platform::EndRequested()) {
        std::printf("rovik: ended by signal %d\n", end - 128);
        status = end;
    } else if (platform::Interrupted()) {
        std::printf("rovik: interrupted\n");
        status = kExitInterrupted;
    }
    session.ReleaseAll();
    return status;
}

} // namespace rovik
