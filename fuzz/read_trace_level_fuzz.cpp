// ReadTraceLevel against strtoll clamped to the int range: blanks, an optional sign,
// decimal digits, 0 without digits, saturation beyond the range.
#include "TraceConfiguration.h"
#include "fuzz_input.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::string text = input.Text();
    const long long wide = std::strtoll(text.c_str(), nullptr, 10);
    const int expected = wide > INT_MAX   ? INT_MAX
                         : wide < INT_MIN ? INT_MIN
                                          : static_cast<int>(wide);
    const int level = VEKO_KALM::ReadTraceLevel(text.c_str());
    FUZZ_CHECK(level == expected, fuzz::Printable(text) + " gave " + std::to_string(level) +
                                      ", expected " + std::to_string(expected));
    return 0;
}
