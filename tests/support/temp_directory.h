// A temporary directory of a test's or a benchmark's own.
#pragma once

#include <string>

namespace rovikif_test {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDirectory {
  public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // The directory's path in the platform's notation, without a trailing separator.
    const std::string& Path() const { return path_; }
    // Path() joined with a relative name by the platform's separator.
    std::string Join(const std::string& name) const;

  private:
    std::string path_;
};

} // namespace rovikif_test
