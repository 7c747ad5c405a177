// The running program's file, read from /proc.
#include "../program_file.h"

#include <unistd.h>

#include <climits>

namespace VEKO_KALM {
namespace platform {

std::string ProgramFilePath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

} // namespace platform
} // namespace VEKO_KALM
