// What the benchmark programs share: a temporary directory, their own command-line
// options, the trace environment of a host process, and the benchmarks' entity module.
#pragma once

#include "temp_directory.h"

#include <string>

namespace rovikif_bench {

// Path of the benchmarks' entity module, as a host would pass it to CreateSystem.
const char* EntityPath();

// A new directory under the system's temporary directory, removed with its contents: the
// tests' own.
using TempDirectory = rovikif_test::TempDirectory;

// The value of the option "--<name>=<value>", taken out of the command line so that the
// benchmark library does not see it; the fallback when it is absent.
std::string TakeOption(int& argc, char** argv, const std::string& name,
                       const std::string& fallback);

// Gives the process a trace environment of its own: the user profile in the directory, no
// inherited trace variables, the trace level as given ("unset" leaves it unset), and
// ROVIKIF_TRACE_CALLS=1 when traceCalls.
void SetTraceEnvironment(const std::string& profileDirectory, const std::string& level,
                         bool traceCalls = false);

// Ends the program with the message on standard error.
[[noreturn]] void Fail(const std::string& message);

} // namespace rovikif_bench
