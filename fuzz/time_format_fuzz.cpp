// uTime::Format with any pattern and size, in a destination of exactly that size, against a
// model: the pattern cut to the size, the millisecond conversions replaced when they fit,
// the text ended before a conversion strftime does not define, the rest strftime's, and an
// empty text when that does not fit.
#include "fuzz_input.h"
#include "uTime.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using VEKO_KALM::uTime;

std::string Cut(const std::string& text, int size) {
    return text.substr(0, static_cast<std::size_t>(size - 1));
}

// Every occurrence, left to right without overlap, or none when the result and its
// terminator would not fit the size.
std::string ReplaceWhenItFits(const std::string& text, const std::string& pattern,
                              const std::string& replacement, int size) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, pattern.size(), pattern) == 0) {
            result += replacement;
            i += pattern.size();
        } else {
            result += text[i++];
        }
    }
    return result.size() < static_cast<std::size_t>(size) ? result : text;
}

std::string CutAtUndefinedConversion(const std::string& text) {
    static const std::string kDefined = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        std::size_t j = i + 1;
        if (j < text.size() && text[j] == '#')
            ++j;
        if (j < text.size() && (text[j] == 'E' || text[j] == 'O'))
            ++j;
        if (j >= text.size() || kDefined.find(text[j]) == std::string::npos)
            return text.substr(0, i);
        i = j;
    }
    return text;
}

std::string Model(const std::string& pattern, int size) {
    if (!uTime::IsValid())
        return Cut("Invalid time", size);
    char digits[16];
    std::string text = Cut(pattern, size);
    std::snprintf(digits, sizeof digits, "%03d", uTime::GetMilliseconds());
    text = ReplaceWhenItFits(text, "%s", digits, size);
    std::snprintf(digits, sizeof digits, "%d", uTime::GetMilliseconds());
    text = ReplaceWhenItFits(text, "%#s", digits, size);
    text = CutAtUndefinedConversion(text);

    std::tm calendar{};
    calendar.tm_sec = uTime::GetSecond();
    calendar.tm_min = uTime::GetMinute();
    calendar.tm_hour = uTime::GetHour();
    calendar.tm_mday = uTime::GetDay();
    calendar.tm_mon = uTime::GetMonth() - 1;
    calendar.tm_year = uTime::GetYear() - 1900;
    calendar.tm_wday = uTime::GetDayOfWeek();
    calendar.tm_yday = uTime::GetDayOfYear();
    // No conversion writes more than a few dozen characters.
    std::vector<char> formatted(64 * text.size() + 64);
    const std::size_t length =
        std::strftime(formatted.data(), formatted.size(), text.c_str(), &calendar);
    return length < static_cast<std::size_t>(size) ? std::string(formatted.data(), length) : "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const int destinationSize = input.Number<std::int16_t>() % 2048;
    if ((input.Number<std::uint8_t>() & 1) != 0) {
        const uTime snapshot; // a new class-wide snapshot
    }
    const std::string pattern = input.Text();

    const std::size_t allocated =
        destinationSize > 0 ? static_cast<std::size_t>(destinationSize) : 1;
    std::unique_ptr<char[]> destination(new char[allocated]);
    std::memset(destination.get(), 'x', allocated);
    char* const result = uTime::Format(destination.get(), destinationSize, pattern.c_str());
    const std::string what = fuzz::Printable(pattern) + " size " + std::to_string(destinationSize);
    if (destinationSize <= 0) {
        FUZZ_CHECK(result == nullptr && destination[0] == 'x', what + " must write nothing");
        return 0;
    }
    FUZZ_CHECK(result == destination.get(), what + " must return the destination");
    FUZZ_CHECK(std::memchr(result, '\0', allocated) != nullptr, what + " is not terminated");
    const std::string expected = Model(pattern, destinationSize);
    FUZZ_CHECK(expected == result, what + " gave " + fuzz::Printable(result) + ", expected " +
                                       fuzz::Printable(expected));
    return 0;
}
