// The console of the host tools: the terminal of standard input, its reads, and the user's
// interrupt. Part of rovikif_platform_tools, never used by the library itself.
#pragma once

#include <cstddef>

namespace VEKO_KALM {
namespace platform {

// Whether standard input is a terminal (console).
bool StandardInputIsTerminal();

// Takes the terminal of standard input out of its line mode (its own line editing,
// end-of-file key and echo), so that keys typed from now on reach the program as they are,
// as a line editor needs; the editor then sets its own mode and restores the line mode it
// found when it started. Nothing unless standard input and output are a terminal in line
// mode with echo (where the editor edits), and nothing on Windows.
void TakeTerminalOutOfLineMode();

// From now on the user's interrupt (Ctrl-C) no longer ends the program: it is recorded, and
// ReadStandardInput returns on it.
void CatchInterrupt();

// Whether an interrupt came since CatchInterrupt.
bool Interrupted();

enum class InputRead { kRead, kEnd, kInterrupted };

// Reads from standard input what is at hand, at least one byte and at most `capacity`,
// waiting for it; `count` is the number read. kInterrupted once an interrupt came since
// CatchInterrupt, whatever the moment: before the call, or while it waits. kEnd at end of
// input or when it cannot be read.
InputRead ReadStandardInput(char* buffer, std::size_t capacity, std::size_t& count);

} // namespace platform
} // namespace VEKO_KALM
