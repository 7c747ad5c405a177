#include "../platform.h"
#include "module_files.h"

#include <cstdio>
#include <cstring>

namespace VEKO_KALM {
namespace platform {
namespace posix {

namespace {

// False only when the file can be read and does not begin with the ELF magic number.
bool MayBeElfFile(const std::string& file) {
    std::FILE* stream = file.empty() ? nullptr : std::fopen(file.c_str(), "rb");
    if (stream == nullptr)
        return true;
    unsigned char magic[4] = {};
    const std::size_t read = std::fread(magic, 1, sizeof magic, stream);
    std::fclose(stream);
    return read == sizeof magic && std::memcmp(magic,
                                               "\x7f"
                                               "ELF",
                                               sizeof magic) == 0;
}

bool Mentions(const char* message, const char* text) {
    return message != nullptr && std::strstr(message, text) != nullptr;
}

} // namespace

// glibc's messages: "<file>: undefined symbol: <name>", "<file>: version `<v>' not found",
// "<name>: cannot open shared object file: ..." (the module or one of its dependencies),
// anything else for a file it cannot map ("file too short", "invalid ELF header", "wrong
// ELF class", ...).
std::uint32_t LoadFailureCode(const std::string& file, const char* message) {
    if (!MayBeElfFile(file))
        return kErrorBadModuleFormat;
    if (Mentions(message, "undefined symbol") || Mentions(message, "version `"))
        return kErrorProcNotFound;
    if (Mentions(message, "cannot open shared object file"))
        return kErrorModuleNotFound;
    return kErrorBadModuleFormat;
}

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
