// rovik verify: a module's stress test, run in child processes of rovik itself so that a
// crash, an abort or a hang of the module is reported with the stage and the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rovik {

struct VerifyOptions {
    std::string module;
    int threads = 8;
    double seconds = 5;
    bool seedGiven = false;
    std::uint64_t seed = 0;
    bool acts = false;
    bool json = false;
    // Not in --help: a call that has not returned after this many seconds is a hang (tests
    // shorten it); the create/release cycles of the lifecycle stage.
    double hangLimit = 10;
    int cycles = 1000;
    // The child's side: the stage it runs, and the calls of it to pass over (those up to and
    // including the one that crashed or hung an earlier child).
    std::string stage;
    long resumeAfter = -1;
    // Calls (as script lines) that crashed or hung an earlier stage: not made again.
    std::vector<std::string> avoid;
};

// The parent: runs each stage in a child and reports. 0 nothing found, 1 findings.
int VerifyModule(const VerifyOptions& options);

// The child: runs options.stage and writes what it finds to standard output, for the parent.
int VerifyStage(const VerifyOptions& options);

} // namespace rovik
