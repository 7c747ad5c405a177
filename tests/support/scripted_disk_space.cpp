// GetFreeBytesAvailable for the test build, linked in place of the platform layer's
// disk_space.cpp. It replaces the real query because a nearly full disk cannot be made on
// demand on these machines: the test scripts the answer instead (scripted_disk_space.h).
#include "scripted_disk_space.h"

#include "platform/environment.h"
#include "platform/files.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace VEKO_KALM {
namespace platform {

bool GetFreeBytesAvailable(const char* directory, std::uint64_t* bytes) {
    const std::string queried = directory == nullptr
                                    ? std::string(rovikif_test::kQueriedNull)
                                    : std::string(rovikif_test::kQueriedPrefix) + directory;
    SetEnvironmentValue(rovikif_test::kQueriedDirectoryVariable, queried.c_str());

    char answer[32];
    const std::uint32_t length =
        GetEnvironmentValue(rovikif_test::kScriptedFreeBytesVariable, answer, sizeof answer);
    if (length == 0) {
        *bytes = rovikif_test::kScriptedPlentyOfBytes;
        return true;
    }
    if (length >= sizeof answer || std::strcmp(answer, "fail") == 0)
        return false;
    if (std::strspn(answer, "0123456789") != length)
        return false;
    *bytes = std::strtoull(answer, nullptr, 10);
    return true;
}

} // namespace platform
} // namespace VEKO_KALM
