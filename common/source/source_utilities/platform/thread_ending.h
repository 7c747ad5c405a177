// The unwinding that ends a thread. On glibc, pthread_exit and a cancel that acts end the
// thread by unwinding its stack as a C++ exception of the type ThreadEnding names: every
// handler must let it pass (a `catch (...)` that swallows it aborts the process, "exception
// not rethrown"), and so must every function it passes (one that is noexcept ends the process
// too). Windows ends a thread without unwinding it (ExitThread), and so do other C libraries:
// there ThreadEnding is a type that nothing raises.
#pragma once

#include <cstddef>

#if defined(__GLIBC__) && defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace VEKO_KALM {
namespace platform {

#if defined(__GLIBC__) && defined(__GLIBCXX__)
using ThreadEnding = abi::__forced_unwind;
#else
struct ThreadEnding {};
#endif

} // namespace platform
} // namespace VEKO_KALM

// For a function whose handler lets ThreadEnding pass: the unwinding has no C++ object, so the
// handler's reference is bound to none, which UndefinedBehaviorSanitizer would take for an
// error.
#if defined(__GNUC__) || defined(__clang__)
#define ROVIKIF_LETS_THREAD_ENDING_PASS __attribute__((no_sanitize("null")))
#else
#define ROVIKIF_LETS_THREAD_ENDING_PASS
#endif
