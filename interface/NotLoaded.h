// What a forwarded export answers for a system that has no module loaded: the NotLoaded
// constants that the operation list's rows name. Standard C++ alone, so that build tools
// that expand the list (the Python package's table) include it too.
#pragma once

namespace rovikif {

template <typename Result> struct NotLoaded {
    Result result;
    bool handsOutErrorText; // error text: ErrorText, or left null
};

constexpr NotLoaded<int> kNotLoadedZero{0, true};
constexpr NotLoaded<int> kNotLoadedZeroSilent{0, false};
constexpr NotLoaded<int> kNotLoadedOne{1, true};
constexpr NotLoaded<int> kNotLoadedMinusOne{-1, true};
constexpr NotLoaded<bool> kNotLoadedFalse{false, true};
constexpr NotLoaded<long long> kNotLoadedZero64{0, true};

} // namespace rovikif
