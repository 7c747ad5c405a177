// CreateDirectoryPath on paths joined under a fresh work directory inside a temporary
// directory of its own, against a model of the levels it creates one at a time. Inputs that
// could leave the work directory (a ".." component, a root, a drive) are skipped; the work
// directory is removed after each input, and nothing may appear beside it.
#include "TraceDirectories.h"
#include "fuzz_input.h"
#include "temporary_directory.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

bool LeavesTheWorkDirectory(const std::string& input) {
    if (!input.empty() && (input[0] == '\\' || input[0] == '/'))
        return true;
    if (input.size() >= 2 && input[1] == ':')
        return true;
    for (const std::string& component : Split(input, '\\'))
        for (const std::string& name : Split(component, '/'))
            if (name == "..")
                return true;
    return false;
}

// The file system as the calls see it: the directories made under the work directory so far;
// outside it, the real one, which no call changes.
class Model {
  public:
    explicit Model(const std::string& work) : work_(work) {}

    // mkdir of a POSIX path: made when its parent exists and it does not.
    bool MakeDirectory(const std::string& path) {
        if (path.size() >= 4096)
            return false;
        std::vector<std::string> names;
        for (const std::string& name : Split(path, '/'))
            if (!name.empty())
                names.push_back(name);
        if (names.empty() || names.back() == ".")
            return false;
        std::string parent;
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            if (names[i] == ".")
                continue;
            parent += "/" + names[i];
            if (!Exists(parent))
                return false;
        }
        const std::string made = parent + "/" + names.back();
        if (Exists(made) || names.back().size() > 255)
            return false;
        made_.insert(made);
        return true;
    }

    // The levels of a backslash path from the left, each created unless it is a drive
    // designator; the outcome of the last attempt, 0 when none was made.
    int CreateDirectoryPath(const std::string& path) {
        std::vector<std::string> components = Split(path, '\\');
        if (components.back().empty())
            components.pop_back(); // a trailing backslash adds no level
        std::string prefix;
        int result = 0;
        for (const std::string& component : components) {
            prefix += component + "\\";
            if (!component.empty() && component.back() == ':')
                continue;
            std::string posix = prefix;
            for (char& c : posix)
                if (c == '\\')
                    c = '/';
            result = MakeDirectory(posix) ? 0 : -1;
        }
        return result;
    }

    const std::set<std::string>& Made() const { return made_; }

  private:
    bool Exists(const std::string& path) const {
        if (path == work_ || path.compare(0, work_.size() + 1, work_ + "/") == 0)
            return made_.count(path) != 0;
        std::error_code ignored;
        return fs::is_directory(path, ignored);
    }

    std::string work_;
    std::set<std::string> made_;
};

std::set<std::string> DirectoriesIn(const fs::path& work) {
    std::set<std::string> found;
    std::error_code error;
    if (!fs::is_directory(work, error))
        return found;
    found.insert(work.string());
    for (auto it = fs::recursive_directory_iterator(work, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        found.insert(it->path().string());
    return found;
}

std::string Listing(const std::set<std::string>& paths) {
    std::string listing;
    for (const std::string& path : paths)
        listing += "\n  " + fuzz::Printable(path);
    return listing;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::string relative = input.Text();
    if (LeavesTheWorkDirectory(relative))
        return 0;
    const fs::path work = fuzz::TemporaryDirectory().lexically_normal() / "w";
    std::string path = work.string();
    for (char& c : path)
        if (c == '/')
            c = '\\';
    path += "\\" + relative;

    Model model(work.string());
    const int expected = model.CreateDirectoryPath(path);
    const int result = VEKO_KALM::CreateDirectoryPath(path.c_str());
    const std::set<std::string> made = DirectoriesIn(work);
    const std::string what = fuzz::Printable(relative);
    FUZZ_CHECK(result == expected,
               what + " gave " + std::to_string(result) + ", expected " + std::to_string(expected));
    FUZZ_CHECK(made == model.Made(),
               what + " made" + Listing(made) + "\nexpected" + Listing(model.Made()));

    std::error_code error;
    fs::remove_all(work, error);
    FUZZ_CHECK(!error, what + ": cannot remove the work directory: " + error.message());
    FUZZ_CHECK(fs::is_empty(fuzz::TemporaryDirectory()),
               what + ": something was made beside the work directory");
    return 0;
}
