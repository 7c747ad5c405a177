// Changing into a working directory whose path is longer than a 260-byte buffer holds.
#pragma once

#include <filesystem>
#include <string>

namespace rovikif_test {

// Enters a directory nested under the base until its path has more than 259 characters,
// and returns to the former working directory when destroyed. Entered() is false when the
// platform refuses such a working directory.
class LongWorkingDirectory {
  public:
    explicit LongWorkingDirectory(const std::string& base);
    ~LongWorkingDirectory();
    LongWorkingDirectory(const LongWorkingDirectory&) = delete;
    LongWorkingDirectory& operator=(const LongWorkingDirectory&) = delete;

    bool Entered() const { return entered_; }

  private:
    std::filesystem::path previous_;
    bool entered_ = false;
};

} // namespace rovikif_test
