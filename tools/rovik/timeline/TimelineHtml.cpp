// The lanes of rovik timeline's page: a lane per system of each process, the calls that
// overlap in rows of their own (the page itself is written by timeline/Page.cpp).
#include "timeline/TimelineWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <queue>
#include <set>

namespace rovik::timeline {

namespace {

// A start is the record's whole microseconds, cut down, and a duration is rounded to a tenth:
// two calls of one thread may seem to overlap by up to this much, and share a row.
constexpr double kOverlapTolerance = 1.1;

} // namespace

std::vector<ProcessLanes> ArrangeLanes(const Log& log) {
    std::vector<ProcessLanes> processes;
    std::map<std::uint32_t, std::size_t> processIndex;
    std::vector<std::map<int, Lane>> lanes;
    for (std::size_t i = 0; i < log.calls.size(); ++i) {
        const Call& call = log.calls[i];
        const auto [found, added] = processIndex.emplace(call.process, processes.size());
        if (added) {
            ProcessLanes process;
            process.process = call.process;
            process.start = call.at;
            process.end = static_cast<double>(call.at) + call.duration;
            processes.push_back(process);
            lanes.emplace_back();
        }
        ProcessLanes& process = processes[found->second];
        process.start = std::min(process.start, call.at);
        process.end = std::max(process.end, static_cast<double>(call.at) + call.duration);
        Lane& lane = lanes[found->second][call.system];
        lane.system = call.system;
        lane.calls.push_back(i);
    }
    for (std::size_t p = 0; p < processes.size(); ++p) {
        for (auto& entry : lanes[p]) {
            Lane& lane = entry.second;
            std::stable_sort(
                lane.calls.begin(), lane.calls.end(),
                [&](std::size_t a, std::size_t b) { return log.calls[a].at < log.calls[b].at; });
            // Each call goes to the lowest row whose calls end (less the tolerance) by its
            // start. Starts only grow, so a row once free stays free until it takes a call:
            // the busy rows wait in a heap by their end, the free ones in a heap by number.
            std::vector<double> rowEnds;
            using Busy = std::pair<double, int>; // a row's end, the row
            std::priority_queue<Busy, std::vector<Busy>, std::greater<Busy>> busy;
            std::priority_queue<int, std::vector<int>, std::greater<int>> free;
            for (const std::size_t index : lane.calls) {
                const Call& call = log.calls[index];
                const double start = static_cast<double>(call.at);
                while (!busy.empty() && !(busy.top().first - kOverlapTolerance > start)) {
                    free.push(busy.top().second);
                    busy.pop();
                }
                int row = static_cast<int>(rowEnds.size());
                if (free.empty()) {
                    rowEnds.push_back(start);
                } else {
                    row = free.top();
                    free.pop();
                }
                rowEnds[row] = std::max(rowEnds[row], start + call.duration);
                busy.emplace(rowEnds[row], row);
                lane.rows.push_back(row);
            }
            lane.rowCount = static_cast<int>(rowEnds.size());
            processes[p].lanes.push_back(std::move(lane));
        }
    }
    return processes;
}

} // namespace rovik::timeline
