// AppendPathComponent against a model: a backslash between path and component unless the
// path is empty or ends with one, then the whole path normalised.
#include "TraceDirectories.h"
#include "fuzz_input.h"

#include <cstdint>
#include <string>

namespace {

std::string Model(const std::string& path, const std::string& component) {
    std::string joined = path;
    if (!joined.empty() && joined.back() != '\\')
        joined += '\\';
    joined += component;
    std::string result;
    for (char c : joined) {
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
    const std::string original = input.Text();
    const std::string component = input.Text();
    std::string path = original;
    VEKO_KALM::AppendPathComponent(path, component.c_str());
    const std::string expected = Model(original, component);
    FUZZ_CHECK(path == expected, fuzz::Printable(original) + " + " + fuzz::Printable(component) +
                                     " gave " + fuzz::Printable(path) + ", expected " +
                                     fuzz::Printable(expected));
    return 0;
}
