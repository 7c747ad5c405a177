// The running program's file, as its module's file name.
#include "../program_file.h"

#include <windows.h>

namespace VEKO_KALM {
namespace platform {

std::string ProgramFilePath() {
    char path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

} // namespace platform
} // namespace VEKO_KALM
