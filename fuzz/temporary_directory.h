// A temporary directory of the fuzz process's own, made on first use and removed at exit.
#pragma once

#include "fuzz_input.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {

inline const std::filesystem::path& TemporaryDirectory() {
    static const std::filesystem::path directory = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "rovikif-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            Fail("mkdtemp", pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TemporaryDirectory(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return directory;
}

} // namespace fuzz
