// The ending of rovik's sessions: why they stopped, every system released, the exit status.
#include "Commands.h"
#include "Session.h"

#include "platform/console.h"

#include <cstdio>

namespace rovik {

namespace platform = VEKO_KALM::platform;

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
