// Windows paths turned into POSIX ones.
#include "path_notation.h"

namespace VEKO_KALM {
namespace platform {
namespace posix {

std::string ToPosixPath(const char* path) {
    std::string converted(path);
    for (char& c : converted) {
        if (c == '\\')
            c = '/';
    }
    return converted;
}

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
