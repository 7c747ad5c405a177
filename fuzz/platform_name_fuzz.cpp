// uDll::GetPlatformName and the ".dll" removal of FindAndLoad against a model: only the last
// path component (after the last '\' or '/') decides whether ".dll" is appended and loses
// its ".dll"s, and each removal skips the four characters that follow it. FindAndLoad runs
// on a path under a directory that does not exist, so the load fails at once and leaves the
// name it tried.
#include "fuzz_input.h"
#include "uDll.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

const std::string kExtension = ".dll";
const std::string kMissingDirectory = "/rovikif-fuzz-no-such-directory/";

std::size_t LastComponent(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string PlatformNameModel(const std::string& output, const std::string& name) {
    const std::string file = name.substr(LastComponent(name));
    const bool named = file.find(kExtension) != std::string::npos && file != kExtension;
    return output + name + (named ? "" : kExtension);
}

std::string RemovalModel(const std::string& name) {
    const std::size_t start = LastComponent(name);
    std::string result = name.substr(0, start);
    for (std::size_t i = start; i < name.size();) {
        if (name.compare(i, kExtension.size(), kExtension) == 0) {
            i += kExtension.size();
            const std::size_t kept = std::min(kExtension.size(), name.size() - i);
            result.append(name, i, kept);
            i += kept;
        } else {
            result += name[i++];
        }
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::string prefix = input.Text();
    const std::string name = input.Rest();
    // A NUL ends the C text; a ".." could lead out of the missing directory to a real module.
    if (name.find('\0') != std::string::npos || name.find("..") != std::string::npos)
        return 0;

    std::string output = prefix;
    VEKO_KALM::uDll::GetPlatformName(output, name.c_str());
    const std::string expected = PlatformNameModel(prefix, name);
    FUZZ_CHECK(output == expected, fuzz::Printable(name) + " after " + fuzz::Printable(prefix) +
                                       " gave " + fuzz::Printable(output) + ", expected " +
                                       fuzz::Printable(expected));

    const std::string path = kMissingDirectory + name;
    VEKO_KALM::uDll module(nullptr, -1);
    const bool loaded = module.FindAndLoad(path.c_str(), -1);
    FUZZ_CHECK(!loaded, "loaded " + fuzz::Printable(path));
    const std::string tried = RemovalModel(PlatformNameModel("", path));
    FUZZ_CHECK(module.GetModuleName() == tried, fuzz::Printable(path) + " tried " +
                                                    fuzz::Printable(module.GetModuleName()) +
                                                    ", expected " + fuzz::Printable(tried));
    return 0;
}
