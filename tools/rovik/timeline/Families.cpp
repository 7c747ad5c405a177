// Families of operations and their colours.
#include "timeline/Families.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace rovik::timeline {

namespace {

bool Has(std::string_view name, std::string_view word) {
    return name.find(word) != std::string_view::npos;
}
bool StartsWith(std::string_view name, std::string_view word) {
    // substr stops at the end of a shorter name, which then compares unequal.
    return name.substr(0, word.size()) == word;
}

struct FamilyLook {
    const char* name;
    double hue;        // degrees
    double saturation; // 0 to 1
};

// No family is red: red marks the failures.
constexpr std::array<FamilyLook, kFamilies> kLooks = {{
    {"creation and release", 214, 0.62},
    {"programming of units", 36, 0.85},
    {"counters and timers", 128, 0.50},
    {"queries", 272, 0.45},
    {"pins and macros", 178, 0.70},
    {"other", 30, 0.10},
}};

// For example, hue 214, saturation 0.62 and lightness 0.5 give chroma 0.62 and sector 3.57, so x
// is 0.269, m is 0.19 and the colour is "#3075cf". The hue must not be negative.
std::string Hex(double hue, double saturation, double lightness) {
    // HSL to RGB.
    const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double sector = std::fmod(hue / 60.0, 6.0);
    const double x = chroma * (1 - std::fabs(std::fmod(sector, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (sector < 1) {
        r = chroma, g = x;
    } else if (sector < 2) {
        r = x, g = chroma;
    } else if (sector < 3) {
        g = chroma, b = x;
    } else if (sector < 4) {
        g = x, b = chroma;
    } else if (sector < 5) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    // Added to all three channels, m puts the midpoint of the largest and smallest at the
    // lightness asked for.
    const double m = lightness - chroma / 2;
    const auto byte = [m](double v) {
        return static_cast<unsigned>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255));
    };
    // Room for '#', six digits and the terminating null; the clamp above keeps each channel within
    // two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(r), byte(g), byte(b));
    return text;
}

} // namespace

// The order of the tests decides names that match several. "GetSystemModulePath" is a query
// although it contains "System", because the prefixes are tested first; a name with "Counter" goes
// to the counters even when it starts with "Get". Matching is case-sensitive.
Family FamilyOf(std::string_view name) {
    if (Has(name, "Pin") || Has(name, "Macro"))
        return Family::kPinsAndMacros;
    if (Has(name, "Counter") || Has(name, "Timer"))
        return Family::kCountersAndTimers;
    if (StartsWith(name, "Get") || StartsWith(name, "Has") || StartsWith(name, "Is") ||
        StartsWith(name, "Can") || Has(name, "IsRequired"))
        return Family::kQueries;
    if (Has(name, "System") || Has(name, "PreRun") || Has(name, "MemoryMap"))
        return Family::kCreationAndRelease;
    if (Has(name, "Rovik"))
        return Family::kProgramming;
    return Family::kOther;
}

const char* FamilyName(Family family) {
    // The enumerator's number picks the row, so kLooks must keep the order of Family.
    return kLooks[static_cast<std::size_t>(family)].name;
}

// Two passes: the family sizes must be known before the first shade can be placed. The colours
// come back in the order of `operations`, and an operation's shade depends on which others of its
// family are listed.
std::vector<std::string> OperationColours(const std::vector<std::string>& operations) {
    std::array<std::size_t, kFamilies> members{};
    for (const std::string& operation : operations)
        ++members[static_cast<std::size_t>(FamilyOf(operation))];
    std::array<std::size_t, kFamilies> seen{};
    std::vector<std::string> colours;
    for (const std::string& operation : operations) {
        const auto family = static_cast<std::size_t>(FamilyOf(operation));
        const FamilyLook& look = kLooks[family];
        const std::size_t count = members[family];
        const std::size_t index = seen[family]++;
        // Shades from 28 % to 72 % lightness; the hue turns a little with them, so that
        // neighbouring shades differ in more than brightness.
        const double share = count > 1 ? static_cast<double>(index) / (count - 1) : 0.5;
        // With three members the shares are 0, 0.5 and 1: a base hue of 214 becomes 204, 214 and
        // 224, at lightness 0.28, 0.5 and 0.72. A sole member takes share 0.5, which keeps the
        // base hue and avoids dividing by zero.
        const double hue = look.hue + (share - 0.5) * 20;
        // A base hue below 10 could turn negative here, so it wraps round to what Hex expects.
        colours.push_back(Hex(hue < 0 ? hue + 360 : hue, look.saturation, 0.28 + 0.44 * share));
    }
    return colours;
}

bool IsDark(const std::string& colour) {
    // Text of another shape than "#rrggbb" counts as not dark.
    if (colour.size() != 7 || colour[0] != '#')
        return false;
    // Reads two hexadecimal digits from the given position as 0 to 1. "#3075cf" gives about 0.19,
    // 0.46 and 0.81, which weigh up to 0.43 and so count as dark.
    const auto channel = [&](std::size_t at) {
        return static_cast<double>(std::stoul(colour.substr(at, 2), nullptr, 16)) / 255;
    };
    // Relative luminance, roughly.
    return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5) < 0.45;
}

} // namespace rovik::timeline
