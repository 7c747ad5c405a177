// The arguments a test passes to an export it calls from the operation list's rows: the
// system id where the export takes one, a place to write for the integer out-argument, zero
// or null for every other.
#pragma once

#include <cstring>
#include <type_traits>

namespace rovikif_test {

// Where an export's integer out-argument (BreakpointSizeIsRequired's) is written, one per
// thread so that threads calling at once do not share it.
inline thread_local int sizeRequired = 0;

template <typename T> T OperationArgument(const char* name, int systemId) {
    if constexpr (std::is_same_v<T, int>)
        return std::strcmp(name, "systemId") == 0 ? systemId : 0;
    else if constexpr (std::is_same_v<T, int*>)
        return &sizeRequired;
    else
        return T{};
}

} // namespace rovikif_test

// One argument of a row's parameter list, (type, name), for a call on `systemId`.
#define ROVIKIF_TEST_ARGUMENT(type, name) rovikif_test::OperationArgument<type>(#name, systemId)
