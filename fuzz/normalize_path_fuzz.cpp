// NormalizePath against a model: every forward slash a backslash, every run of backslashes
// one backslash.
#include "TraceDirectories.h"
#include "fuzz_input.h"

#include <cstdint>
#include <string>

namespace {

// One pass that compares each mapped character with the last one kept, so mixed runs collapse as
// well: a/\/b becomes a\b. A run at the start also shrinks to one backslash.
std::string Model(const std::string& path) {
    std::string result;
    for (char c : path) {
        const char mapped = c == '/' ? '\\' : c;
        if (mapped == '\\' && !result.empty() && result.back() == '\\')
            continue;
        result += mapped;
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    // The whole input is the path, NUL bytes included, since Rest, unlike Text, does not stop at
    // them.
    const std::string original = input.Rest();
    std::string path = original;
    VEKO_KALM::NormalizePath(path);
    const std::string expected = Model(original);
    FUZZ_CHECK(path == expected, fuzz::Printable(original) + " gave " + fuzz::Printable(path) +
                                     ", expected " + fuzz::Printable(expected));
    return 0;
}
