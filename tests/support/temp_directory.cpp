// Temporary directories with names no other process of the machine takes.
#include "temp_directory.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace rovikif_test {

TempDirectory::TempDirectory() {
    // Process ids are reused quickly under Wine, so the name carries random bits as well.
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        std::ostringstream name;
        name << "rovikif-test-" << std::hex << entropy() << '-' << stamp << '-' << counter++;
        const fs::path candidate = fs::temp_directory_path() / name.str();
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
        if (error)
            throw fs::filesystem_error("cannot create a temporary directory", candidate, error);
    }
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDirectory::Join(const std::string& name) const {
    return path_ + static_cast<char>(fs::path::preferred_separator) + name;
}

} // namespace rovikif_test
