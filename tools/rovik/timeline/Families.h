// The colours of the timeline's operations: a family of operations to a hue, the operations of
// a family told apart by shade.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rovik::timeline {

enum class Family {
    kCreationAndRelease,
    kProgramming,
    kCountersAndTimers,
    kQueries,
    kPinsAndMacros,
    kOther,
};
constexpr int kFamilies = 6;

// The family of an operation, by the words of its name: pins and macros, counters and timers,
// questions (Get, Has, Is, Can), systems' creation, release and preparation, programming of
// the units; kOther for a name that says none of these.
Family FamilyOf(std::string_view operation);

// "creation and release", "programming of units", ...
const char* FamilyName(Family family);

// A colour ("#rrggbb") for each of the operations, given by name in the order they are listed:
// its family's hue, each operation of the family a shade of its own from dark to light.
std::vector<std::string> OperationColours(const std::vector<std::string>& operations);

// Whether a text on the colour reads better in white than in black.
bool IsDark(const std::string& colour);

} // namespace rovik::timeline
