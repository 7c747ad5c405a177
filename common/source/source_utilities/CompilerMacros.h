// The compiler-specific annotations of the code, each empty where the compiler in use has
// no counterpart. The only place outside the platform layer that names a compiler's
// extensions.
#pragma once

// ROVIKIF_PRINTF_FORMAT(formatIndex, firstArgument): parameter number formatIndex (counting
// from 1) is a printf format whose arguments start at parameter number firstArgument; GCC
// and Clang check every call against it.
#if defined(__GNUC__) || defined(__clang__)
#define ROVIKIF_PRINTF_FORMAT(formatIndex, firstArgument)                                          \
    __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define ROVIKIF_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

// ROVIKIF_COLD: a function seldom called, kept out of line so that its callers' common path
// stays as short as it would be without it.
#if defined(__GNUC__) || defined(__clang__)
#define ROVIKIF_COLD __attribute__((noinline, cold))
#elif defined(_MSC_VER)
#define ROVIKIF_COLD __declspec(noinline)
#else
#define ROVIKIF_COLD
#endif
