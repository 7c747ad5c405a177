// Expanding the operation list: the macros that turn a row's parameter list into a
// declaration, an argument list or the parameters' names, and the operations as an
// enumeration with their export names.
//
// A parameter list is written as a parenthesised list of (type, name) pairs, one to eight
// of them: ((int, systemId), (int, counter)). The error-text out-parameter that every export
// and entry point takes last is never part of it.
#pragma once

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
#define ROVIKIF_LIFECYCLE_EXPORT(Result, Export, Parameters) Export,
#define ROVIKIF_QUERY_EXPORT(Result, Export, Parameters) Export,
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn) Export,
#define ROVIKIF_FORWARDED_BY_HAND(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)     \
    Export,
#include "RovikOperations.def"
};

constexpr const char* kOperationNames[] = {
#define ROVIKIF_LIFECYCLE_EXPORT(Result, Export, Parameters) #Export,
#define ROVIKIF_QUERY_EXPORT(Result, Export, Parameters) #Export,
#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn) #Export,
#define ROVIKIF_FORWARDED_BY_HAND(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)     \
#Export,
#include "RovikOperations.def"
};

constexpr const char* OperationName(Operation operation) {
    return kOperationNames[static_cast<int>(operation)];
}

} // namespace rovikif
