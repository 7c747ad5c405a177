// The environment variables on Windows.
#include "../environment.h"

#include <windows.h>

namespace VEKO_KALM {
namespace platform {

// For the value "abc", size 4 returns 3, but size 2 returns 4, the room needed with the
// terminator.
std::uint32_t GetEnvironmentValue(const char* name, char* buffer, std::uint32_t size) {
    return ::GetEnvironmentVariableA(name, buffer, size);
}

// True for every prefix, so a caller cannot skip its lookups.
bool MayHaveNamesStartingWith(const char*) {
    return true;
}

int SetEnvironmentValue(const char* name, const char* value) {
    return ::SetEnvironmentVariableA(name, value);
}

int RemoveEnvironmentValue(const char* name) {
    return ::SetEnvironmentVariableA(name, nullptr);
}

} // namespace platform
} // namespace VEKO_KALM
