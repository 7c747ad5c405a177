// A file's facts on POSIX: realpath for its resolved path, stat for its size and last write.
#include "../file_facts.h"

#include "path_notation.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace VEKO_KALM {
namespace platform {

bool ReadFileFacts(const char* path, FileFacts& facts) {
    const std::string file = posix::ToPosixPath(path);
    char* const resolved = ::realpath(file.c_str(), nullptr);
    if (resolved == nullptr)
        return false;
    facts.path = resolved;
    std::free(resolved);
    struct stat status = {};
    if (::stat(facts.path.c_str(), &status) != 0)
        return false;
    facts.size = static_cast<std::uint64_t>(status.st_size);
    facts.modified = static_cast<std::int64_t>(status.st_mtime);
    return true;
}

} // namespace platform
} // namespace VEKO_KALM
