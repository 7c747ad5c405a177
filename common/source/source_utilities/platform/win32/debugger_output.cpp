// The debugger output: OutputDebugStringA.
#include "../debugger_output.h"

#include <windows.h>

namespace VEKO_KALM {
namespace platform {

void WriteDebuggerOutput(const char* text) {
    ::OutputDebugStringA(text);
}

} // namespace platform
} // namespace VEKO_KALM
