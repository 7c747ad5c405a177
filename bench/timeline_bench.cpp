// rovik timeline at the sizes real sessions reach: a log of --calls=N call records (default
// 100,000) on 8 systems in 2 processes, 30 % answered with an error text, made once in a
// temporary directory. Each benchmark runs the installed-alike programs as a user would:
//   page    rovik timeline LOG -o page.html; counters: the page's bytes per call and rovik's
//           peak resident memory (run it alone in its process: the memory is that of the
//           largest child the process waited for)
//   json    rovik timeline LOG -o page.html --json events.json; counters: the trace events'
//           bytes per call
//   drawn   headless chromium --dump-dom on the page, until the page has drawn; fails unless
//           the document says every call was drawn
// --rovik=PATH and --chromium=PATH name the programs (defaults: the build's rovik, chromium).
#include "bench_support.h"

#include "TimelineLogMaker.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using rovikif_bench::Fail;

namespace {

std::string rovik = ROVIKIF_BENCH_ROVIK_PATH;
std::string chromium = "chromium";
std::uint64_t calls = 100000;
rovikif_bench::TempDirectory* directory = nullptr;
std::string logPath;

double Run(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        Fail("failed: " + command);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double FileSize(const std::string& path) {
    return static_cast<double>(std::filesystem::file_size(path));
}

void Page(benchmark::State& state) {
    const std::string page = directory->Join("page.html");
    for (auto _ : state)
        state.SetIterationTime(Run(rovik + " timeline " + logPath + " -o " + page + " >/dev/null"));
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["page_bytes_per_call"] = FileSize(page) / static_cast<double>(calls);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["calls"] = static_cast<double>(calls);
}

void Json(benchmark::State& state) {
    const std::string page = directory->Join("page.html"), json = directory->Join("events.json");
    for (auto _ : state)
        state.SetIterationTime(Run(rovik + " timeline " + logPath + " -o " + page + " --json " +
                                   json + " >/dev/null"));
    state.counters["json_bytes_per_call"] = FileSize(json) / static_cast<double>(calls);
    state.counters["calls"] = static_cast<double>(calls);
}

void Drawn(benchmark::State& state) {
    const std::string page = directory->Join("drawn.html"), dom = directory->Join("dom.html");
    Run(rovik + " timeline " + logPath + " -o " + page + " >/dev/null");
    const std::string profile = directory->Join("profile");
    for (auto _ : state) {
        std::filesystem::remove_all(profile);
        state.SetIterationTime(Run(chromium +
                                   " --headless --disable-gpu --no-sandbox --no-first-run "
                                   "--disable-background-networking --disable-component-update "
                                   "--disable-sync --user-data-dir=" +
                                   profile + " --dump-dom file://" + page + " >" + dom +
                                   " 2>/dev/null"));
        std::ifstream in(dom);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("data-calls=\"" + std::to_string(calls) + "\"") == std::string::npos ||
            text.str().find("data-drawn=\"1\"") == std::string::npos)
            Fail("chromium left no page drawn with every call: " + dom);
    }
    state.counters["calls"] = static_cast<double>(calls);
}

} // namespace

int main(int argc, char** argv) {
    rovik = rovikif_bench::TakeOption(argc, argv, "rovik", rovik);
    chromium = rovikif_bench::TakeOption(argc, argv, "chromium", chromium);
    calls = std::stoull(rovikif_bench::TakeOption(argc, argv, "calls", "100000"));
    rovikif_bench::TempDirectory temporary;
    directory = &temporary;
    logPath = temporary.Join("log.txt");
    rovik_test::TimelineLogShape shape;
    shape.calls = calls;
    rovik_test::TimelineLogFacts facts;
    if (!rovik_test::WriteTimelineLog(shape, logPath, facts) || facts.calls != calls)
        Fail("cannot write the log " + logPath);
    benchmark::RegisterBenchmark("timeline/page", Page)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("timeline/json", Json)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("timeline/drawn", Drawn)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("timeline_calls", std::to_string(calls));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
