// Both AppendNumber forms of the system (signed 32-bit and unsigned 64-bit) with any flags,
// precision, width and fill, against printf's digits padded and read back as one word by
// hand.
#include "NumberText.h"
#include "fuzz_input.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <string>
#include <type_traits>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Flags are added to the stream's initial ones, which hold the decimal base: a base flag
// makes the base field hold two bases, and the value is still written in decimal.
template <typename T> std::string Reference(T value, int flags, int width, char fill) {
    char digits[32];
    if (std::is_signed<T>::value)
        std::snprintf(digits, sizeof digits, "%" PRId64, static_cast<std::int64_t>(value));
    else
        std::snprintf(digits, sizeof digits, "%" PRIu64, static_cast<std::uint64_t>(value));
    std::string text = digits;
    const auto added = static_cast<std::ios_base::fmtflags>(flags);
    if (std::is_signed<T>::value && value >= 0 && (added & std::ios_base::showpos))
        text.insert(0, "+");

    if (width > 0 && static_cast<std::size_t>(width) > text.size()) {
        const std::string padding(static_cast<std::size_t>(width) - text.size(),
                                  fill != '\0' ? fill : ' ');
        const auto adjust = added & std::ios_base::adjustfield;
        if (adjust == std::ios_base::left)
            text += padding;
        else if (adjust == std::ios_base::internal && (text[0] == '-' || text[0] == '+'))
            text.insert(1, padding);
        else
            text.insert(0, padding);
    }

    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    return text.substr(begin, end - begin);
}

template <typename T>
void Check(T value, int flags, int precision, int width, char fill, const std::string& before) {
    std::string output = before;
    std::string& returned = VEKO_KALM::AppendNumber(output, value, flags, precision, width, fill);
    FUZZ_CHECK(&returned == &output, "the output itself is returned");
    const std::string expected = before + Reference(value, flags, width, fill);
    FUZZ_CHECK(output == expected,
               std::to_string(value) + " flags " + std::to_string(flags) + " width " +
                   std::to_string(width) + " fill " + fuzz::Printable(std::string(1, fill)) +
                   " gave " + fuzz::Printable(output) + ", expected " + fuzz::Printable(expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const bool unsignedForm = (input.Number<std::uint8_t>() & 1) != 0;
    const int flags = input.Number<std::int32_t>();
    const int precision = input.Number<std::int32_t>();
    // The padding is built in memory: a 16-bit width keeps it small.
    const int width = input.Number<std::int16_t>();
    const char fill = input.Number<char>();
    if (unsignedForm)
        Check(input.Number<std::uint64_t>(), flags, precision, width, fill, input.Rest());
    else
        Check(input.Number<std::int32_t>(), flags, precision, width, fill, input.Rest());
    return 0;
}
