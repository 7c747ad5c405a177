// ParseNumber against a hand-written reading of its notations: decimal, "0" for octal,
// "0x"/"0X" for hexadecimal, and the standard extraction's rules for what follows.
#include "NumberText.h"
#include "fuzz_input.h"

#include <cstdint>
#include <limits>
#include <string>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// The extraction of an unsigned 64-bit value in the base: blanks skipped, an optional sign,
// in hexadecimal one "0x" prefix, then the digits of the base as far as they go.
std::uint64_t Extract(const std::string& text, int base) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (base == 16 && i + 1 < text.size() && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(DigitValue(text[i]));
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
            overflow = true;
        value = value * base + digit;
    }
    if (overflow)
        return std::numeric_limits<std::uint64_t>::max();
    return negative ? 0 - value : value;
}

std::uint64_t Reference(const std::string& text) {
    if (text[0] != '0')
        return Extract(text, 10);
    if (text.size() == 1)
        return 0;
    if (text[1] == 'x' || text[1] == 'X')
        return Extract(text.substr(2), 16);
    return Extract(text.substr(1), 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::string text = input.Text();
    if (text.empty()) {
        bool raised = false;
        try {
            VEKO_KALM::ParseNumber(text.c_str());
        } catch (const VEKO_KALM::uString::error&) {
            raised = true;
        }
        FUZZ_CHECK(raised, "an empty text must raise");
        return 0;
    }
    const std::uint64_t parsed = VEKO_KALM::ParseNumber(text.c_str());
    const std::uint64_t expected = Reference(text);
    FUZZ_CHECK(parsed == expected, fuzz::Printable(text) + " gave " + std::to_string(parsed) +
                                       ", expected " + std::to_string(expected));
    return 0;
}
