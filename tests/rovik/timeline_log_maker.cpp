// Writes a log of call records for the timeline's browser test and benchmark:
//   timeline_log_maker CALLS PATH [PROCESSES SYSTEMS_PER_PROCESS FAILURE_PERCENT]
// and prints what it holds: "calls N with-text W summaries S quiet FROM TO burst FROM TO
// LINE".
#include "TimelineLogMaker.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: timeline_log_maker CALLS PATH [PROCESSES SYSTEMS "
                             "FAILURE_PERCENT]\n");
        return 2;
    }
    rovik_test::TimelineLogShape shape;
    shape.calls = std::strtoull(argv[1], nullptr, 10);
    if (argc == 6) {
        shape.processes = std::atoi(argv[3]);
        shape.systemsPerProcess = std::atoi(argv[4]);
        shape.failurePercent = std::atoi(argv[5]);
    }
    if (shape.processes < 1 || shape.systemsPerProcess < 1) {
        std::fprintf(stderr, "timeline_log_maker: at least one process and one system\n");
        return 2;
    }
    rovik_test::TimelineLogFacts facts;
    if (!rovik_test::WriteTimelineLog(shape, argv[2], facts)) {
        std::fprintf(stderr, "timeline_log_maker: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("calls %llu with-text %llu summaries %llu quiet %.0f %.0f burst %.0f %.0f %llu\n",
                static_cast<unsigned long long>(facts.calls),
                static_cast<unsigned long long>(facts.withText),
                static_cast<unsigned long long>(facts.summaries), facts.quietFrom, facts.quietTo,
                facts.burstFrom, facts.burstTo, static_cast<unsigned long long>(facts.burstLine));
    return 0;
}
