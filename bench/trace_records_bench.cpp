// Trace records per second, every record flushed to its file before the next one, through
// three paths that write byte-identical records ("M     HH:MM:SS:mmm | message\n"):
//   library: the library's own trace path, a logger configured at level 1 as a system
//            creation configures it, written through TraceLine;
//   floor:   the record formatted with snprintf and the same time prefix into a buffer,
//            then fwrite and fflush under a std::mutex;
//   spdlog:  a basic file sink with the equivalent pattern and flush_on(trace).
// Each runs on 1 thread and on 8 threads that trace for distinct systems into one file.
#include "bench_support.h"

#include "TraceConfiguration.h"
#include "TraceControl.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

using rovikif_bench::Fail;

namespace {

constexpr const char kLibraryLogName[] = "library_records.txt";

std::string libraryLogPath;
std::string floorLogPath;
std::string spdlogLogPath;

std::FILE* floorFile = nullptr;
std::mutex floorMutex;
std::shared_ptr<spdlog::logger> peer;

void LibraryRecord(int system, int counter) {
    VEKO_KALM::TraceLine(VEKO_KALM::kTraceMessage, "RovikIF: system %d read counter %d", system,
                         counter);
}

void FloorRecord(int system, int counter) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char record[256];
    const int length = std::snprintf(
        record, sizeof record, "M     %02d:%02d:%02d:%03d | RovikIF: system %d read counter %d\n",
        local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000), system,
        counter);
    const std::lock_guard<std::mutex> hold(floorMutex);
    std::fwrite(record, 1, static_cast<std::size_t>(length), floorFile);
    std::fflush(floorFile);
}

void SpdlogRecord(int system, int counter) {
    peer->info("RovikIF: system {} read counter {}", system, counter);
}

void SetUpPaths(const rovikif_bench::TempDirectory& directory) {
    const std::string libraryDirectory = directory.Join("library");
    rovikif_bench::SetTraceEnvironment(directory.Path(), "1");
    // A system creation makes the log directory before it configures the logger.
    std::filesystem::create_directory(libraryDirectory);
    ::setenv("VEKO_TRACE_LOGGING_DIR", libraryDirectory.c_str(), 1);
    if (!VEKO_KALM::ConfigureTrace(VEKO_KALM::TraceControl::Instance(), kLibraryLogName,
                                   "VEKO_TRACE_LOGGING", "VEKO_TRACE_LOGGING_DIR", true))
        Fail("the library's logger could not be configured");
    libraryLogPath = libraryDirectory + "/" + kLibraryLogName;

    floorLogPath = directory.Join("floor_records.txt");
    floorFile = std::fopen(floorLogPath.c_str(), "a");
    if (floorFile == nullptr)
        Fail("cannot open " + floorLogPath);

    spdlogLogPath = directory.Join("spdlog_records.txt");
    peer = spdlog::basic_logger_mt("records", spdlogLogPath);
    peer->set_pattern("M     %H:%M:%S:%e | %v");
    peer->set_level(spdlog::level::trace);
    peer->flush_on(spdlog::level::trace);
}

std::string LastLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string last;
    while (std::getline(in, line))
        last = line;
    return in.eof() ? last : std::string();
}

// The record with the digits of its time of day blanked out.
std::string WithoutTime(std::string record) {
    for (std::size_t i = 6; i < 18 && i < record.size(); ++i)
        if (record[i] >= '0' && record[i] <= '9')
            record[i] = '#';
    return record;
}

// The three paths must write the same bytes, or the figures compare different work.
void CheckRecordsAreIdentical() {
    LibraryRecord(3, 12345);
    FloorRecord(3, 12345);
    SpdlogRecord(3, 12345);
    const std::string library = WithoutTime(LastLine(libraryLogPath));
    const std::string floor = WithoutTime(LastLine(floorLogPath));
    const std::string spdlog = WithoutTime(LastLine(spdlogLogPath));
    const std::string expected = "M     ##:##:##:### | RovikIF: system 3 read counter 12345";
    if (library != expected || floor != expected || spdlog != expected)
        Fail("records differ:\n  library: " + library + "\n  floor:   " + floor +
             "\n  spdlog:  " + spdlog);
}

// The files are opened for appending, so truncating them between runs keeps them small
// without disturbing the open streams.
void TruncateLogs() {
    for (const std::string* path : {&libraryLogPath, &floorLogPath, &spdlogLogPath})
        if (::truncate(path->c_str(), 0) != 0)
            Fail("cannot truncate " + *path);
}

template <void (*Record)(int, int)> void Records(benchmark::State& state) {
    if (state.thread_index() == 0)
        TruncateLogs();
    const int system = state.thread_index() + 1;
    int counter = 0;
    for (auto _ : state)
        Record(system, ++counter);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    rovikif_bench::TempDirectory directory;
    SetUpPaths(directory);
    CheckRecordsAreIdentical();

    for (int threads : {1, 8}) {
        benchmark::RegisterBenchmark("records/library", Records<LibraryRecord>)
            ->Threads(threads)
            ->UseRealTime();
        benchmark::RegisterBenchmark("records/floor", Records<FloorRecord>)
            ->Threads(threads)
            ->UseRealTime();
        benchmark::RegisterBenchmark("records/spdlog", Records<SpdlogRecord>)
            ->Threads(threads)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    spdlog::shutdown();
    std::fclose(floorFile);
    return 0;
}
