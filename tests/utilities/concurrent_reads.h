// Many threads reading environment variables at once, each checking that its own results
// are never overwritten by the others, and the same while other threads change the
// environment. The linux-tsan preset runs it under ThreadSanitizer.
#pragma once

#include "Environment.h"
#include "platform/environment.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace rovikif_test {

inline std::string ConcurrentValue(int thread) {
    // Long enough that every result lives in its own allocation.
    return "value-" + std::to_string(thread) + "-" +
           std::string(200, static_cast<char>('a' + thread % 26));
}

// Returns the number of wrong texts seen; 0 when every read held.
inline int RunConcurrentReads(int threadCount, int rounds) {
    using VEKO_KALM::ReadEnvironmentVariable;
    using VEKO_KALM::WriteEnvironmentVariable;

    // The environment is written before any thread starts; the threads only read it.
    for (int i = 0; i < threadCount; ++i)
        WriteEnvironmentVariable(("ROVIKIF_CONCURRENT_" + std::to_string(i)).c_str(),
                                 ConcurrentValue(i).c_str());
    WriteEnvironmentVariable("ROVIKIF_CONCURRENT_SHARED", "shared");
    WriteEnvironmentVariable("ROVIKIF_CONCURRENT_MAIN", "main thread");

    std::atomic<int> failures{0};
    const char* mainResult = ReadEnvironmentVariable("ROVIKIF_CONCURRENT_MAIN");

    std::atomic<bool> start{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([i, rounds, &start, &failures] {
            const std::string name = "ROVIKIF_CONCURRENT_" + std::to_string(i);
            const std::string expected = ConcurrentValue(i);
            while (!start.load())
                std::this_thread::yield();
            for (int round = 0; round < rounds; ++round) {
                const char* own = ReadEnvironmentVariable(name.c_str());
                // Other threads read meanwhile; this thread's text must hold.
                std::this_thread::yield();
                if (expected != own)
                    ++failures;
                if (std::strcmp(ReadEnvironmentVariable("ROVIKIF_CONCURRENT_SHARED"), "shared") !=
                    0)
                    ++failures;
            }
        });
    }
    start = true;
    for (std::thread& thread : threads)
        thread.join();

    if (std::strcmp(mainResult, "main thread") != 0)
        ++failures;
    return failures.load();
}

// Readers and writers at once: the writers add variables of their own (so that the
// environment grows and the system moves it), switch one shared variable between two values
// and remove their variables at the end; the readers check their own variable and the
// shared one until the writers are done. Returns the number of wrong texts seen.
inline int RunConcurrentReadsAndWrites(int readerCount, int writerCount, int rounds) {
    using VEKO_KALM::ReadEnvironmentVariable;
    using VEKO_KALM::WriteEnvironmentVariable;

    const std::string first = ConcurrentValue(0);
    const std::string second = ConcurrentValue(1);
    for (int i = 0; i < readerCount; ++i)
        WriteEnvironmentVariable(("ROVIKIF_CONCURRENT_READER_" + std::to_string(i)).c_str(),
                                 ConcurrentValue(i).c_str());
    WriteEnvironmentVariable("ROVIKIF_CONCURRENT_SWITCHED", first.c_str());

    std::atomic<int> failures{0};
    std::atomic<bool> start{false};
    std::atomic<int> writersLeft{writerCount};
    std::vector<std::thread> readers;
    for (int i = 0; i < readerCount; ++i) {
        readers.emplace_back([i, &start, &writersLeft, &failures, &first, &second] {
            const std::string name = "ROVIKIF_CONCURRENT_READER_" + std::to_string(i);
            const std::string expected = ConcurrentValue(i);
            while (!start.load())
                std::this_thread::yield();
            while (writersLeft.load() > 0) {
                if (expected != ReadEnvironmentVariable(name.c_str()))
                    ++failures;
                const std::string switched = ReadEnvironmentVariable("ROVIKIF_CONCURRENT_SWITCHED");
                if (switched != first && switched != second)
                    ++failures;
            }
        });
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < writerCount; ++w) {
        writers.emplace_back([w, rounds, &start, &writersLeft, &first, &second] {
            const std::string prefix = "ROVIKIF_CONCURRENT_WRITER_" + std::to_string(w) + "_";
            while (!start.load())
                std::this_thread::yield();
            for (int round = 0; round < rounds; ++round) {
                WriteEnvironmentVariable((prefix + std::to_string(round)).c_str(), "added");
                WriteEnvironmentVariable("ROVIKIF_CONCURRENT_SWITCHED",
                                         (round % 2 == 0 ? second : first).c_str());
            }
            for (int round = 0; round < rounds; ++round)
                VEKO_KALM::platform::RemoveEnvironmentValue(
                    (prefix + std::to_string(round)).c_str());
            --writersLeft;
        });
    }
    start = true;
    for (std::thread& thread : writers)
        thread.join();
    for (std::thread& thread : readers)
        thread.join();
    return failures.load();
}

} // namespace rovikif_test
