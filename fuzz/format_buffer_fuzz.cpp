// FormatIntoBuffer and FormatIntoBoundedBuffer against snprintf, with formats built from the
// input: literal text and up to eight conversions of one argument type (int, long long,
// double or text), each with flags, a width and a precision of at most two digits.
#include "fuzz_input.h"
#include "uString.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr int kArguments = 8;

enum class Kind { Int, LongLong, Double, Text };

// The conversions of each kind.
const char* Conversions(Kind kind) {
    switch (kind) {
    case Kind::Int:
        return "diouxXc";
    case Kind::LongLong:
        return "diouxX";
    case Kind::Double:
        return "fFeEgGaA";
    case Kind::Text:
        return "s";
    }
    return "";
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The template's text with every '%' turned into a conversion of the kind, or into "%%"
// once the arguments are used up.
std::string BuildFormat(const std::string& pattern, Kind kind) {
    std::string format;
    int used = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            format += pattern[i];
            continue;
        }
        std::string conversion = "%";
        std::size_t j = i + 1;
        while (j < pattern.size() && std::strchr("-+ #0", pattern[j]) != nullptr &&
               conversion.size() < 6)
            conversion += pattern[j++];
        for (int n = 0; n < 2 && j < pattern.size() && IsDigit(pattern[j]); ++n)
            conversion += pattern[j++];
        if (j < pattern.size() && pattern[j] == '.') {
            conversion += pattern[j++];
            for (int n = 0; n < 2 && j < pattern.size() && IsDigit(pattern[j]); ++n)
                conversion += pattern[j++];
        }
        const char* choices = Conversions(kind);
        const unsigned char pick = j < pattern.size() ? static_cast<unsigned char>(pattern[j]) : 0;
        i = j;
        if (used == kArguments || pick == '%') {
            format += "%%";
            continue;
        }
        if (kind == Kind::LongLong)
            conversion += "ll";
        // A conversion of the kind stands for itself; any other byte picks one.
        const bool ofTheKind = pick != 0 && std::strchr(choices, pick) != nullptr;
        conversion += ofTheKind ? static_cast<char>(pick) : choices[pick % std::strlen(choices)];
        format += conversion;
        ++used;
    }
    return format;
}

template <typename T>
void Check(bool bounded, std::size_t size, const std::string& format, const T (&a)[kArguments]) {
    const char* f = format.c_str();
    const int needed = std::snprintf(nullptr, 0, f, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    if (needed < 0)
        return;
    if (!bounded) {
        // Exactly the room the text needs, so that one byte more is an overflow.
        std::unique_ptr<char[]> expected(new char[static_cast<std::size_t>(needed) + 1]);
        std::snprintf(expected.get(), static_cast<std::size_t>(needed) + 1, f, a[0], a[1], a[2],
                      a[3], a[4], a[5], a[6], a[7]);
        std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(needed) + 1]);
        const int written = VEKO_KALM::FormatIntoBuffer(buffer.get(), f, a[0], a[1], a[2], a[3],
                                                        a[4], a[5], a[6], a[7]);
        FUZZ_CHECK(written == needed, fuzz::Printable(format) + " wrote " +
                                          std::to_string(written) + ", expected " +
                                          std::to_string(needed));
        FUZZ_CHECK(
            std::memcmp(buffer.get(), expected.get(), static_cast<std::size_t>(needed) + 1) == 0,
            fuzz::Printable(format));
        return;
    }

    // The buffer has exactly the given size; size 0 gets one untouched byte.
    const std::size_t allocated = size == 0 ? 1 : size;
    std::unique_ptr<char[]> buffer(new char[allocated]);
    std::memset(buffer.get(), 'x', allocated);
    const int length = VEKO_KALM::FormatIntoBoundedBuffer(buffer.get(), size, f, a[0], a[1], a[2],
                                                          a[3], a[4], a[5], a[6], a[7]);
    if (size == 0) {
        FUZZ_CHECK(length == -1 && buffer[0] == 'x', fuzz::Printable(format));
        return;
    }
    std::unique_ptr<char[]> expected(new char[size]);
    std::snprintf(expected.get(), size, f, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    FUZZ_CHECK(length == needed, fuzz::Printable(format) + " size " + std::to_string(size) +
                                     " gave " + std::to_string(length) + ", expected " +
                                     std::to_string(needed));
    const std::size_t kept = static_cast<std::size_t>(needed) < size ? needed : size - 1;
    FUZZ_CHECK(buffer[kept] == '\0', fuzz::Printable(format) + " is not terminated where cut");
    FUZZ_CHECK(std::memcmp(buffer.get(), expected.get(), kept) == 0,
               fuzz::Printable(format) + " size " + std::to_string(size) + ": " +
                   fuzz::Printable(std::string(buffer.get(), kept)) + ", expected " +
                   fuzz::Printable(std::string(expected.get(), kept)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const unsigned mode = input.Number<std::uint8_t>();
    const bool bounded = (mode & 1) != 0;
    const Kind kind = static_cast<Kind>((mode >> 1) & 3);
    const std::size_t bufferSize = input.Number<std::uint16_t>() % 1025;
    std::uint64_t raw[kArguments];
    for (std::uint64_t& value : raw)
        value = input.Number<std::uint64_t>();
    const std::string format = BuildFormat(input.Text(), kind);

    switch (kind) {
    case Kind::Int: {
        int a[kArguments];
        for (int i = 0; i < kArguments; ++i)
            a[i] = static_cast<int>(raw[i]);
        Check(bounded, bufferSize, format, a);
        break;
    }
    case Kind::LongLong: {
        long long a[kArguments];
        for (int i = 0; i < kArguments; ++i)
            a[i] = static_cast<long long>(raw[i]);
        Check(bounded, bufferSize, format, a);
        break;
    }
    case Kind::Double: {
        double a[kArguments];
        for (int i = 0; i < kArguments; ++i)
            std::memcpy(&a[i], &raw[i], sizeof a[i]);
        Check(bounded, bufferSize, format, a);
        break;
    }
    case Kind::Text: {
        std::string texts[kArguments];
        const char* a[kArguments];
        for (int i = 0; i < kArguments; ++i) {
            texts[i] = input.Text();
            a[i] = texts[i].c_str();
        }
        Check(bounded, bufferSize, format, a);
        break;
    }
    }
    return 0;
}
