// CreateDirectoryPath on paths joined under a fresh directory in a temporary directory of
// its own. Inputs that could leave it (a ".." component, a root, a drive) are skipped; the
// directory is emptied after each input, and nothing may appear beside it.
#include "TraceDirectories.h"
#include "fuzz_input.h"
#include "temporary_directory.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string WindowsPath(const fs::path& path) {
    std::string text = path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

std::vector<std::string> Components(const std::string& path, const char* separators) {
    std::vector<std::string> components(1);
    for (char c : path) {
        if (std::strchr(separators, c) != nullptr)
            components.emplace_back();
        else
            components.back() += c;
    }
    return components;
}

bool LeavesTheDirectory(const std::string& input) {
    if (!input.empty() && (input[0] == '\\' || input[0] == '/'))
        return true;
    if (input.size() >= 2 && input[1] == ':')
        return true;
    for (const std::string& component : Components(input, "\\/"))
        if (component == "..")
            return true;
    return false;
}

// Components that each make one new directory level in an empty directory.
bool EveryLevelIsNew(const std::string& input) {
    std::vector<std::string> components = Components(input, "\\");
    if (components.size() > 1 && components.back().empty())
        components.pop_back(); // a trailing backslash adds no level
    std::size_t length = 0;
    for (const std::string& component : components) {
        if (component.empty() || component == "." || component.size() > 255 ||
            component.find('/') != std::string::npos || component.back() == ':')
            return false;
        length += component.size() + 1;
    }
    return length < 2048;
}

// The last prefix that CreateDirectoryPath passes on to be created: the path up to and with
// the last backslash-separated component that is no drive designator, and a backslash.
std::string LastAttempted(const std::string& path) {
    std::vector<std::string> components = Components(path, "\\");
    if (components.back().empty())
        components.pop_back();
    std::string prefix;
    std::string last;
    for (const std::string& component : components) {
        prefix += component + "\\";
        if (component.empty() || component.back() != ':')
            last = prefix;
    }
    return last;
}

bool IsDirectory(const std::string& windowsPath) {
    std::string posix = windowsPath;
    for (char& c : posix)
        if (c == '\\')
            c = '/';
    std::error_code ignored;
    return fs::is_directory(posix, ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::string relative = input.Text();
    if (LeavesTheDirectory(relative))
        return 0;
    const fs::path work = fuzz::TemporaryDirectory() / "w";
    const std::string path = WindowsPath(work) + "\\" + relative;

    const int result = VEKO_KALM::CreateDirectoryPath(path.c_str());
    const std::string what = fuzz::Printable(relative) + " gave " + std::to_string(result);
    FUZZ_CHECK(result == 0 || result == -1, what);
    if (result == 0)
        FUZZ_CHECK(IsDirectory(LastAttempted(path)), what + ", but the directory is missing");
    if (EveryLevelIsNew(relative))
        FUZZ_CHECK(result == 0 && IsDirectory(path), what + ": every level should be created");

    std::error_code error;
    fs::remove_all(work, error);
    FUZZ_CHECK(!error, what + ": cannot empty the directory: " + error.message());
    FUZZ_CHECK(fs::is_empty(fuzz::TemporaryDirectory()),
               what + ": something was created beside the work directory");
    return 0;
}
