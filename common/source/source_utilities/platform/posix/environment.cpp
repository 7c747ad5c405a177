// The environment variables on POSIX, serialised as Windows serialises them.
#include "../environment.h"

#include "../fork.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace VEKO_KALM {
namespace platform {

namespace {

// setenv and unsetenv may move or free the environment that getenv walks and whose values
// it hands out, so a look-up and the copy of its value must not overlap a change made on
// another thread. Windows serialises its environment calls itself; here this lock does.
// Made at its first use, so it is usable from any static initialiser, and never destroyed, so
// that it is still there for what runs at the process's exit; a fork never catches it held.
ForkHeldLock& EnvironmentLock() {
    static auto* lock = new ForkHeldLock;
    return *lock;
}

// Windows always gives a user's process a profile directory; HOME is its POSIX twin.
const char* LookUp(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr && std::strcmp(name, "USERPROFILE") == 0)
        value = std::getenv("HOME");
    return value;
}

} // namespace

std::uint32_t GetEnvironmentValue(const char* name, char* buffer, std::uint32_t size) {
    const std::lock_guard<ForkHeldLock> guard(EnvironmentLock());
    const char* value = LookUp(name);
    if (value == nullptr || *value == '\0')
        return 0;
    const std::size_t length = std::strlen(value);
    if (length + 1 > size)
        return static_cast<std::uint32_t>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<std::uint32_t>(length);
}

bool MayHaveNamesStartingWith(const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    const std::lock_guard<ForkHeldLock> guard(EnvironmentLock());
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // Most names differ at the first character.
        if ((*entry)[0] == prefix[0] && std::strncmp(*entry, prefix, length) == 0)
            return true;
    }
    return false;
}

int SetEnvironmentValue(const char* name, const char* value) {
    const std::lock_guard<ForkHeldLock> guard(EnvironmentLock());
    return ::setenv(name, value, 1) == 0 ? 1 : 0;
}

int RemoveEnvironmentValue(const char* name) {
    const std::lock_guard<ForkHeldLock> guard(EnvironmentLock());
    return ::unsetenv(name) == 0 ? 1 : 0;
}

} // namespace platform
} // namespace VEKO_KALM
