// A directory path longer than the system's limits, made and removed step by step.
#include "long_directory.h"

#include <system_error>

namespace fs = std::filesystem;

namespace rovikif_test {

LongWorkingDirectory::LongWorkingDirectory(const std::string& base)
    : previous_(fs::current_path()) {
    fs::path deep = base;
    while (deep.string().size() <= 300)
        deep /= std::string(40, 'd');
    std::error_code error;
    fs::create_directories(deep, error);
    if (error)
        return;
    fs::current_path(deep, error);
    entered_ = !error;
}

LongWorkingDirectory::~LongWorkingDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

} // namespace rovikif_test
