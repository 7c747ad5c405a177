// rovik's standard output: its writes checked, and what the exit says when one failed.
#pragma once

#include <cstdio>

namespace rovik {

// Flushes the stream; false once a write to it has failed, now or before. The error of
// the first failure is kept for FinishOutput.
bool FlushOutput(std::FILE* out = stdout);

// The exit status of a command that answered `status`, after its output is flushed. When
// the output could not be written, that is said on standard error (nothing is said when
// its reader is gone: a broken pipe), and a success, or a run whose expectations were not
// met, becomes a failure.
int FinishOutput(int status);

} // namespace rovik
