// The debugger output of the POSIX layer: standard error, as no debugger listens for it.
#include "../debugger_output.h"

#include <cstdio>

namespace VEKO_KALM {
namespace platform {

void WriteDebuggerOutput(const char* text) {
    std::fputs(text, stderr);
}

} // namespace platform
} // namespace VEKO_KALM
