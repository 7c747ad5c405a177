// rovik's standard output: the first failed write kept, and reported when rovik exits.
#include "common/Output.h"

#include "common/ExitStatus.h"

#include <cerrno>
#include <cstring>

namespace rovik {

namespace {

bool failed = false;
int failure = 0; // errno of the first failed write, 0 when the stream did not say

} // namespace

bool FlushOutput(std::FILE* out) {
    errno = 0;
    // The error mark stays; the data of a failed write is gone, and a later flush has
    // nothing left to fail on.
    if (std::fflush(out) == 0 && std::ferror(out) == 0)
        return true;
    if (out == stdout && !failed) {
        failed = true;
        failure = errno;
    }
    return false;
}

int FinishOutput(int status) {
    if (FlushOutput(stdout))
        return status;
    if (failure != EPIPE) {
        if (failure != 0)
            std::fprintf(stderr, "rovik: cannot write the output: %s\n", std::strerror(failure));
        else
            std::fprintf(stderr, "rovik: cannot write the output\n");
    }
    return status == kExitDone || status == kExitUnmet ? kExitFailed : status;
}

} // namespace rovik
