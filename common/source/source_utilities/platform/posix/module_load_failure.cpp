// The Windows error number of a failed dlopen, read from glibc's message.
#include "../last_error.h"
#include "module_files.h"

#include <cstring>

namespace VEKO_KALM {
namespace platform {
namespace posix {

namespace {

bool Mentions(const char* message, const char* text) {
    return message != nullptr && std::strstr(message, text) != nullptr;
}

} // namespace

// glibc's messages: "<file>: undefined symbol: <name>", "<file>: version `<v>' not found",
// "<name>: cannot open shared object file: ..." (the module or one of its dependencies),
// anything else for a file it cannot map ("file too short", "invalid ELF header", "wrong
// ELF class", ...). A file that is not an ELF file never reaches dlopen: its check says so.
std::uint32_t LoadFailureCode(const char* message) {
    if (Mentions(message, "undefined symbol") || Mentions(message, "version `"))
        return kErrorProcNotFound;
    if (Mentions(message, "cannot open shared object file"))
        return kErrorModuleNotFound;
    return kErrorBadModuleFormat;
}

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
