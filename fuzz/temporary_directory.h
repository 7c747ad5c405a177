// A temporary directory of the fuzz process's own (under TMPDIR), made on first use and
// removed at exit. An input that stops the process leaves it behind with what the input made.
#pragma once

#include "fuzz_input.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

inline const std::filesystem::path& TemporaryDirectory() {
    static const std::filesystem::path directory = [] {
        // Absolute, so that the paths built on it do not depend on the working directory.
        std::string pattern = (std::filesystem::absolute(std::filesystem::temp_directory_path()) /
                               "rovikif-fuzz-XXXXXX")
                                  .string();
        if (mkdtemp(pattern.data()) == nullptr)
            Fail("mkdtemp", pattern);
        return std::filesystem::path(pattern);
    }();
    // Registered once the path is complete, so that the removal runs before the path's own
    // destruction.
    static const int removal = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    });
    (void)removal;
    return directory;
}

} // namespace fuzz
