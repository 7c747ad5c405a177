// The opening and ending of rovik's sessions: the system created, or why it cannot be; why
// they stopped, every system released, the exit status.
#include "session/SessionSetup.h"

#include "common/ExitStatus.h"
#include "common/Options.h"
#include "host/CreationFailure.h"
#include "host/ModuleFile.h"
#include "host/TraceSettings.h"
#include "session/Session.h"

#include "platform/console.h"

#include <cstdio>
#include <string>

namespace rovik {

namespace platform = VEKO_KALM::platform;

namespace {

// Why the system was not created, in check's words.
std::string WhyNotCreated(const Options& options, const Session::Creation& creation) {
    if (!creation.errorText)
        return "its CreateSystem answered " + std::to_string(creation.result) +
               " without an error text";
    if (creation.result != 1)
        return "its CreateSystem answered " + std::to_string(creation.result) +
               " with an error text";
    // RovikIF answers 1 with its text when the module does not load, when it finds no
    // CreateSystem in it, and when the module's CreateSystem fails.
    const std::string fileReason = WhyModuleCannotBeLoaded(options.module);
    if (const std::string notFound = CreateSystemNotFound(creation.text, fileReason);
        !notFound.empty())
        return notFound;
    return fileReason.empty() ? "its CreateSystem raised an exception or reported an error"
                              : fileReason;
}

} // namespace

// The module line follows the creation: it names the file RovikIF loaded, which an override
// may have chosen in place of --module.
bool OpenSession(const Options& options, Session& session) {
    std::printf("> CreateSystem (system %d)\n", options.system);
    if (!session.Create(options.system)) {
        std::fprintf(stderr, "rovik: system %d cannot be created from %s: %s\n", options.system,
                     options.module.c_str(),
                     WhyNotCreated(options, session.LastCreation()).c_str());
        std::fflush(stderr);
        return false;
    }
    std::printf("rovik: module %s\n", session.ModuleText(options.system).c_str());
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
