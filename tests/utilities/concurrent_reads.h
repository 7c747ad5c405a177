// Many threads reading environment variables at once, each checking that its own results
// are never overwritten by the others. The linux-tsan preset runs it under ThreadSanitizer.
#pragma once

#include "Environment.h"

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

} // namespace rovikif_test
