// The page of rovik timeline: a lane per system (per process and system where the log holds
// several processes), a bar per call, the summaries under them; one file, no network.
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

constexpr int kRowHeight = 20;               // pixels per row of a lane
constexpr int kLanePadding = 6;              // pixels of a lane beyond its rows
constexpr int kBarTop = 3;                   // pixels from a row's top to its bars
constexpr int kMinimumBarWidth = 3;          // pixels: the shortest call stays visible
constexpr std::size_t kMalformedListed = 20; // lines of malformed records named in the note

// A start is the record's whole microseconds, cut down, and a duration is rounded to a tenth:
// two calls of one thread may seem to overlap by up to this much, and share a row.
constexpr double kOverlapTolerance = 1.1;

std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A place or a width on the lane, in percent of its span: 0 to 100 whatever the times were
// (a duration without end is as wide as the lane).
std::string Percent(double part, double span) {
    double fraction = part / span;
    if (!(fraction >= 0))
        fraction = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.4f%%", std::min(fraction, 1.0) * 100.0);
    return text;
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A time of the axis in the unit its step suits: "0", "200 µs", "1.5 ms", "2 s".
std::string AxisLabel(double microseconds, double step) {
    if (microseconds == 0)
        return "0";
    const char* unit = "&micro;s";
    double scaled = microseconds;
    if (step >= 1e6) {
        unit = "s";
        scaled /= 1e6;
    } else if (step >= 1e3) {
        unit = "ms";
        scaled /= 1e3;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.6g %s", scaled, unit);
    return text;
}

// About eight steps of 1, 2 or 5 times a power of ten across the span.
double AxisStep(double span) {
    const double rough = span / 8;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double ratio = rough / magnitude;
    return magnitude * (ratio < 1.5 ? 1 : ratio < 3.5 ? 2 : ratio < 7.5 ? 5 : 10);
}

// The ticks of an axis from 0 at each step across the span, the last at most a rounding past
// its end: at most 15 (AxisStep makes 8 to 14 steps), counted in integers, so that no time
// near the largest double makes the count endless.
int AxisTicks(double span, double step) {
    constexpr int kMostTicks = 15;
    const double steps = std::floor(span / step * (1 + 1e-9));
    return steps >= 0 && steps < kMostTicks ? static_cast<int>(steps) + 1 : kMostTicks;
}

// A colour per operation: hues a golden angle apart, lightness alternating, in the order of
// the operations' names.
std::string OperationColour(std::size_t index) {
    char text[48];
    std::snprintf(text, sizeof text, "hsl(%.0f, 62%%, %d%%)",
                  std::fmod(static_cast<double>(index) * 137.508, 360.0), index % 2 ? 40 : 58);
    return text;
}

constexpr const char* kStyle = R"css(
body { margin: 16px 20px; color: #1d232a; background: #fff; font: 13px/1.4 "DejaVu Sans", Verdana, sans-serif; }
h1 { font-size: 18px; margin: 0 0 4px; }
h2 { font-size: 15px; margin: 18px 0 6px; }
p { margin: 0 0 6px; }
.facts { color: #4a5561; }
.note { color: #8a4b00; }
.legend { display: flex; flex-wrap: wrap; gap: 3px 14px; margin: 8px 0; }
.legend span { white-space: nowrap; }
.key { display: inline-block; width: 12px; height: 12px; margin-right: 4px; vertical-align: -2px; border-radius: 2px; }
.controls { margin: 6px 0; }
.controls button { font: inherit; padding: 1px 8px; margin-right: 4px; }
.chart { display: grid; grid-template-columns: 130px 1fr; border: 1px solid #ccd3da; }
.labels { border-right: 1px solid #ccd3da; background: #f6f8fa; }
.labels div { box-sizing: border-box; padding: 0 8px; display: flex; align-items: center; border-top: 1px solid #e4e8ec; white-space: nowrap; }
.labels div.axis-label { border-top: none; color: #5b6670; font-size: 11px; }
.scroll { overflow-x: auto; }
.tracks { position: relative; width: calc(100% - 56px); margin-right: 56px; }
.axis { position: relative; height: 22px; border-bottom: 1px solid #ccd3da; }
.tick { position: absolute; top: 0; height: 22px; padding-left: 3px; border-left: 1px solid #aeb7c0; color: #5b6670; font-size: 11px; line-height: 22px; white-space: nowrap; }
.gridline { position: absolute; top: 22px; bottom: 0; border-left: 1px dashed #e1e5e9; }
.lane { position: relative; box-sizing: border-box; border-top: 1px solid #e4e8ec; }
.axis + .lane { border-top: none; }
.bar { position: absolute; height: 14px; box-sizing: border-box; border-radius: 2px; }
.bar:hover { outline: 2px solid #111; z-index: 3; }
.bar.error, .key.error { outline: 2px solid #d0021b; background-image: repeating-linear-gradient(135deg, rgba(255,255,255,.65) 0 2px, transparent 2px 5px); z-index: 2; }
.bar.error::after { content: ""; position: absolute; left: -2px; right: -2px; bottom: -6px; height: 3px; background: #d0021b; }
#detail { margin: 8px 0 0; padding: 6px 8px; min-height: 1.4em; background: #f6f8fa; border: 1px solid #e4e8ec; font: 12px/1.4 "DejaVu Sans Mono", monospace; white-space: pre-wrap; word-break: break-all; }
table { border-collapse: collapse; }
th, td { padding: 2px 10px; border-bottom: 1px solid #e4e8ec; text-align: right; }
th { background: #f6f8fa; }
th.name, td.name { text-align: left; }
td.withText { color: #d0021b; }
)css";

// Hovering a bar shows its record under the chart. The zoom buttons, and "#zoom=N" after the
// page's address, widen the tracks, which then scroll sideways, and draw their axes anew with
// finer steps (as AxisStep and AxisLabel do). The page says when its script has run.
constexpr const char* kScript = R"js(
(function () {
  var detail = document.getElementById("detail");
  document.addEventListener("mouseover", function (event) {
    var bar = event.target.closest && event.target.closest(".bar");
    if (bar) detail.textContent = bar.getAttribute("title");
  });
  function axisStep(span) {
    var rough = span / 8, magnitude = Math.pow(10, Math.floor(Math.log10(rough)));
    var ratio = rough / magnitude;
    return magnitude * (ratio < 1.5 ? 1 : ratio < 3.5 ? 2 : ratio < 7.5 ? 5 : 10);
  }
  function axisLabel(time, step) {
    if (time === 0) return "0";
    if (step >= 1e6) return Number((time / 1e6).toPrecision(6)) + " s";
    if (step >= 1e3) return Number((time / 1e3).toPrecision(6)) + " ms";
    return Number(time.toPrecision(6)) + " \u00b5s";
  }
  // As AxisTicks: the ticks counted in integers, at most 15 per span of the window.
  function axisTicks(span, step, zoom) {
    var most = 15 * zoom, steps = Math.floor(span / step * (1 + 1e-9));
    return steps >= 0 && steps < most ? steps + 1 : most;
  }
  var zoom = 1;
  function setZoom(value) {
    zoom = Math.min(1024, Math.max(1, value));
    Array.prototype.forEach.call(document.querySelectorAll(".tracks"), function (tracks) {
      tracks.style.width = "calc(" + zoom * 100 + "% - 56px)";
      var span = Number(tracks.getAttribute("data-span")), step = axisStep(span / zoom);
      var ticks = "", lines = "", count = axisTicks(span, step, zoom);
      for (var i = 0; i < count; ++i) {
        var left = "left:" + (i * step / span * 100).toFixed(4) + "%";
        ticks += '<div class="tick" style="' + left + '">' + axisLabel(i * step, step) + "</div>";
        lines += '<div class="gridline" style="' + left + '"></div>';
      }
      tracks.querySelector(".axis").innerHTML = ticks;
      tracks.querySelector(".grid").innerHTML = lines;
    });
  }
  Array.prototype.forEach.call(document.querySelectorAll("button[data-zoom]"), function (button) {
    button.addEventListener("click", function () {
      var factor = Number(button.getAttribute("data-zoom"));
      setZoom(factor === 0 ? 1 : zoom * factor);
    });
  });
  var asked = /zoom=([0-9.]+)/.exec(location.hash);
  if (asked) setZoom(Number(asked[1]));
  document.documentElement.setAttribute("data-script", "ready");
})();
)js";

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

std::string WriteHtml(const Log& log, const std::string& name) {
    const std::vector<ProcessLanes> processes = ArrangeLanes(log);
    const bool severalProcesses = processes.size() > 1;

    // The operations by name, each with its colour class.
    std::map<std::string, std::size_t> operations;
    for (const Call& call : log.calls)
        operations.emplace(call.exportName, 0);
    std::map<std::string, std::size_t> callsOf;
    for (const Call& call : log.calls)
        ++callsOf[call.exportName];
    std::size_t index = 0;
    for (auto& entry : operations)
        entry.second = index++;

    std::size_t laneCount = 0;
    for (const ProcessLanes& process : processes)
        laneCount += process.lanes.size();
    const std::size_t withText = static_cast<std::size_t>(std::count_if(
        log.calls.begin(), log.calls.end(), [](const Call& call) { return call.withText; }));

    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<title>RovikIF calls: " + Escaped(name) + "</title>\n<style>" + kStyle;
    out += ".bar { min-width: " + std::to_string(kMinimumBarWidth) + "px; }\n";
    for (const auto& [operation, colour] : operations)
        out += ".op" + std::to_string(colour) + " { background-color: " + OperationColour(colour) +
               "; }\n";
    out += "</style>\n</head>\n<body>\n";
    out += "<h1>RovikIF calls: " + Escaped(name) + "</h1>\n";
    out += "<p class=\"facts\">" + Plural(log.calls.size(), "call", "calls") + " on " +
           Plural(laneCount, "system", "systems") + " in " +
           Plural(processes.size(), "process", "processes") + ", " + std::to_string(withText) +
           " with an error text. A bar starts where its call started, counted from its "
           "process's first call record, and is as wide as the call lasted (at least " +
           std::to_string(kMinimumBarWidth) +
           " pixels). Hover a bar to see its record; zoom in to tell close calls apart.</p>\n";
    if (!log.malformed.empty()) {
        out += "<p class=\"note\">" +
               Plural(log.malformed.size(), "malformed record", "malformed records") +
               " skipped (line";
        out += log.malformed.size() == 1 ? " " : "s ";
        for (std::size_t i = 0; i < log.malformed.size() && i < kMalformedListed; ++i)
            out += (i > 0 ? ", " : "") + std::to_string(log.malformed[i].line);
        if (log.malformed.size() > kMalformedListed)
            out += " and " + std::to_string(log.malformed.size() - kMalformedListed) + " more";
        out += ").</p>\n";
    }

    out += "<div class=\"legend\">\n";
    for (const auto& [operation, colour] : operations)
        out += "<span data-op=\"" + Escaped(operation) + "\"><span class=\"key op" +
               std::to_string(colour) + "\"></span>" + Escaped(operation) + " (" +
               std::to_string(callsOf[operation]) + ")</span>\n";
    out += "<span><span class=\"key error\"></span>answered with an error text</span>\n</div>\n";
    out += "<div class=\"controls\"><button data-zoom=\"2\">zoom in</button><button "
           "data-zoom=\"0.5\">zoom out</button><button data-zoom=\"0\">fit</button></div>\n";

    for (const ProcessLanes& process : processes) {
        // A span without end (an infinite duration) is drawn as the largest.
        const double span =
            std::min(std::max(process.end - static_cast<double>(process.start), 1.0),
                     std::numeric_limits<double>::max());
        out += "<section class=\"process\" data-process=\"" + std::to_string(process.process) +
               "\">\n";
        if (severalProcesses) {
            std::size_t calls = 0;
            for (const Lane& lane : process.lanes)
                calls += lane.calls.size();
            out += "<h2>process " + std::to_string(process.process) + ": " +
                   Plural(calls, "call", "calls") + "</h2>\n";
        }
        out += "<div class=\"chart\">\n<div class=\"labels\">\n<div class=\"axis-label\" "
               "style=\"height:23px\">since the first call</div>\n";
        for (const Lane& lane : process.lanes)
            out +=
                "<div style=\"height:" + std::to_string(lane.rowCount * kRowHeight + kLanePadding) +
                "px\">system " + std::to_string(lane.system) + "</div>\n";
        out += "</div>\n<div class=\"scroll\"><div class=\"tracks\" data-span=\"" +
               FormatNumber(span) + "\">\n<div class=\"axis\">";
        const double step = AxisStep(span);
        std::string gridlines;
        for (int i = 0, ticks = AxisTicks(span, step); i < ticks; ++i) {
            const double tick = i * step;
            const std::string left = Percent(tick, span);
            out += "<div class=\"tick\" style=\"left:" + left + "\">" + AxisLabel(tick, step) +
                   "</div>";
            gridlines += "<div class=\"gridline\" style=\"left:" + left + "\"></div>";
        }
        out += "</div>\n";
        for (const Lane& lane : process.lanes) {
            out += "<div class=\"lane\" data-process=\"" + std::to_string(process.process) +
                   "\" data-system=\"" + std::to_string(lane.system) + "\" data-calls=\"" +
                   std::to_string(lane.calls.size()) + "\" style=\"height:" +
                   std::to_string(lane.rowCount * kRowHeight + kLanePadding) + "px\">\n";
            for (std::size_t i = 0; i < lane.calls.size(); ++i) {
                const Call& call = log.calls[lane.calls[i]];
                // In unsigned arithmetic: the distance between any two starts fits 64 bits
                // without sign, not with one.
                const double start = static_cast<double>(static_cast<std::uint64_t>(call.at) -
                                                         static_cast<std::uint64_t>(process.start));
                out += "<div class=\"bar op" + std::to_string(operations[call.exportName]) +
                       (call.withText ? " error" : "") + "\" data-op=\"" +
                       Escaped(call.exportName) + "\" data-line=\"" + std::to_string(call.line) +
                       "\" style=\"left:" + Percent(start, span) +
                       ";width:" + Percent(call.duration, span) +
                       ";top:" + std::to_string(kBarTop + lane.rows[i] * kRowHeight) +
                       "px\" title=\"" +
                       Escaped("log line " + std::to_string(call.line) + ": " + call.stamp + " | " +
                               call.record) +
                       "\"></div>\n";
            }
            out += "</div>\n";
        }
        out += "<div class=\"grid\">" + gridlines + "</div>\n</div></div>\n</div>\n</section>\n";
    }
    out += "<pre id=\"detail\">Hover a bar to see its record here.</pre>\n";

    out += "<h2>Calls of each system</h2>\n";
    if (log.summaries.empty()) {
        out += "<p class=\"facts\">The log holds no summaries: RovikIF writes a system's when "
               "the system is released.</p>\n";
    } else {
        out += "<p class=\"facts\">As RovikIF summed them up when each system was released "
               "(durations from its histograms, in microseconds).</p>\n";
        out += "<table class=\"summary\">\n<tr>";
        if (severalProcesses)
            out += "<th>process</th>";
        out += "<th>system</th><th class=\"name\">operation</th><th>calls</th><th>with an "
               "error text</th><th>median</th><th>99th percentile</th><th>max</th></tr>\n";
        for (const Summary& summary : log.summaries) {
            out += "<tr data-line=\"" + std::to_string(summary.line) + "\">";
            if (severalProcesses)
                out += "<td>" +
                       (summary.processKnown ? std::to_string(summary.process) : std::string("?")) +
                       "</td>";
            const auto colour = operations.find(summary.exportName);
            const std::string key =
                colour == operations.end()
                    ? std::string()
                    : "<span class=\"key op" + std::to_string(colour->second) + "\"></span>";
            out += "<td>" + std::to_string(summary.system) + "</td><td class=\"name\">" + key +
                   Escaped(summary.exportName) + "</td><td>" + std::to_string(summary.calls) +
                   "</td><td" + (summary.withText > 0 ? " class=\"withText\"" : "") + ">" +
                   std::to_string(summary.withText) + "</td><td>" + FormatNumber(summary.median) +
                   "</td><td>" + FormatNumber(summary.percentile99) + "</td><td>" +
                   FormatNumber(summary.max) + "</td></tr>\n";
        }
        out += "</table>\n";
    }
    out += "<script>";
    out += kScript;
    out += "</script>\n</body>\n</html>\n";
    return out;
}

} // namespace rovik::timeline
