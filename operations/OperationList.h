// Expanding the operation list: the macros that turn a row's parameter list into a
// declaration, an argument list or the parameters' names, and the operations as an
// enumeration with their export names.
//
// A parameter list is written as a parenthesised list of (type, name) pairs, one to eight
// of them: ((int, systemId), (int, counter)). The error-text out-parameter that every export
// and entry point takes last is never part of it.
#pragma once

#include <cstddef>

#define ROVIKIF_PP_CAT(a, b) ROVIKIF_PP_CAT_(a, b)
#define ROVIKIF_PP_CAT_(a, b) a##b
#define ROVIKIF_PP_UNPAREN(...) __VA_ARGS__
#define ROVIKIF_PP_COUNT(...) ROVIKIF_PP_COUNT_(__VA_ARGS__, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define ROVIKIF_PP_COUNT_(a1, a2, a3, a4, a5, a6, a7, a8, n, ...) n

// ROVIKIF_PP_MAP(m, x1, x2, ...) is m x1, m x2, ...: each x a parenthesised pair.
#define ROVIKIF_PP_MAP(m, ...)                                                                     \
    ROVIKIF_PP_CAT(ROVIKIF_PP_MAP_, ROVIKIF_PP_COUNT(__VA_ARGS__))(m, __VA_ARGS__)
#define ROVIKIF_PP_MAP_1(m, x) m x
#define ROVIKIF_PP_MAP_2(m, x, ...) m x, ROVIKIF_PP_MAP_1(m, __VA_ARGS__)
#define ROVIKIF_PP_MAP_3(m, x, ...) m x, ROVIKIF_PP_MAP_2(m, __VA_ARGS__)
#define ROVIKIF_PP_MAP_4(m, x, ...) m x, ROVIKIF_PP_MAP_3(m, __VA_ARGS__)
#define ROVIKIF_PP_MAP_5(m, x, ...) m x, ROVIKIF_PP_MAP_4(m, __VA_ARGS__)
#define ROVIKIF_PP_MAP_6(m, x, ...) m x, ROVIKIF_PP_MAP_5(m, __VA_ARGS__)
#define ROVIKIF_PP_MAP_7(m, x, ...) m x, ROVIKIF_PP_MAP_6(m, __VA_ARGS__)
#define ROVIKIF_PP_MAP_8(m, x, ...) m x, ROVIKIF_PP_MAP_7(m, __VA_ARGS__)

#define ROVIKIF_PP_DECLARE_ONE(type, name) type name
#define ROVIKIF_PP_NAME_ONE(type, name) name
#define ROVIKIF_PP_TYPE_ONE(type, name) type
#define ROVIKIF_PP_NAME_TEXT_ONE(type, name) #name

// "int systemId, int counter"
#define ROVIKIF_DECLARE_PARAMETERS(parameters)                                                     \
    ROVIKIF_PP_MAP(ROVIKIF_PP_DECLARE_ONE, ROVIKIF_PP_UNPAREN parameters)
// "systemId, counter"
#define ROVIKIF_PASS_ARGUMENTS(parameters)                                                         \
    ROVIKIF_PP_MAP(ROVIKIF_PP_NAME_ONE, ROVIKIF_PP_UNPAREN parameters)
// "int, int"
#define ROVIKIF_PARAMETER_TYPES(parameters)                                                        \
    ROVIKIF_PP_MAP(ROVIKIF_PP_TYPE_ONE, ROVIKIF_PP_UNPAREN parameters)
// "\"systemId\", \"counter\""
#define ROVIKIF_PARAMETER_NAMES(parameters)                                                        \
    ROVIKIF_PP_MAP(ROVIKIF_PP_NAME_TEXT_ONE, ROVIKIF_PP_UNPAREN parameters)

namespace rovikif {

// Every export of the C interface, in the list's order.
enum class Operation {
#define ROVIKIF_EXPORT(Result, Export, Parameters) Export,
#include "RovikOperations.def"
};

constexpr const char* kOperationNames[] = {
#define ROVIKIF_EXPORT(Result, Export, Parameters) #Export,
#include "RovikOperations.def"
};

// Whether each export of kOperationNames is passed on to the system's entity module: a row of
// ROVIKIF_FORWARDED or of a kind that stands for it.
constexpr bool kOperationForwarded[] = {
#define ROVIKIF_EXPORT(Result, Export, Parameters) false,
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn) true,
#include "RovikOperations.def"
};

constexpr const char* OperationName(Operation operation) {
    return kOperationNames[static_cast<int>(operation)];
}

constexpr bool SameOperationName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

#define ROVIKIF_EXPORT(Result, Export, Parameters)                                                 \
    static_assert(SameOperationName(OperationName(Operation::Export), #Export),                    \
                  "the operations and their names in different orders");
#include "RovikOperations.def"

// Whether a table expanded from the list's forwarded operations holds each of them, by the
// export name in its rows' member, once and in the list's order: the check of an expansion
// against the list itself, at compile time.
//     static_assert(rovikif::ListsForwardedOperations(kTable, &Row::exportName), "...");
template <typename Row, std::size_t N>
constexpr bool ListsForwardedOperations(const Row (&table)[N], const char* const Row::*exportName) {
    std::size_t row = 0;
    for (std::size_t i = 0; i < sizeof kOperationNames / sizeof kOperationNames[0]; ++i) {
        if (!kOperationForwarded[i])
            continue;
        if (row == N || !SameOperationName(table[row].*exportName, kOperationNames[i]))
            return false;
        ++row;
    }
    return row == N;
}

} // namespace rovikif
