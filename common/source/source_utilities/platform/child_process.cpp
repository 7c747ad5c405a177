// What a child's output lines are, the same on every platform.
#include "child_process.h"

namespace VEKO_KALM {
namespace platform {

bool ChildProcess::TakeLine(std::string& pending, bool ended, std::string& line) {
    const std::size_t end = pending.find('\n');
    if (end != std::string::npos) {
        line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pending.erase(0, end + 1);
        return true;
    }
    if (!ended || pending.empty())
        return false;
    line = pending;
    pending.clear();
    return true;
}

} // namespace platform
} // namespace VEKO_KALM
