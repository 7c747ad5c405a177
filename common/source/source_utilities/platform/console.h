// The console of the host tools: the standard streams and their redirection, the terminal of
// standard input, its reads, the user's interrupt and the system's requests to end. Part of
// rovikif_platform_tools, never used by the library itself.
#pragma once

#include <cstddef>

namespace VEKO_KALM {
namespace platform {

// Makes the standard streams fit for a tool, first thing in main: a standard descriptor
// that is closed gets a stand-in that reads as empty and cannot be written, so that no
// file, pipe or module the tool opens later takes its number; a write to a pipe whose
// reader is gone fails (EPIPE) instead of ending the program. Nothing on Windows, where
// both already hold.
void PrepareStandardStreams();

// Sends what is written to standard output to standard error until RestoreStandardOutput:
// the tool's own writes, the library's and those of the modules it loads (on Windows the
// standard output handle as well, which a module with a runtime of its own writes to), for a
// tool whose standard output must hold its report alone. Standard output is flushed first.
// False, with nothing changed, when it cannot be done.
bool SendStandardOutputToError();
// Standard output as it was before SendStandardOutputToError (flushed first); a write that
// failed meanwhile, on standard error, leaves no error mark on it. Nothing when it was not
// sent.
void RestoreStandardOutput();

// Whether standard input is a terminal (console).
bool StandardInputIsTerminal();

// Remembers the modes of the terminal (console) of standard input, for
// RestoreTerminalModes; nothing when standard input is not one.
void SaveTerminalModes();
// Gives the terminal the modes SaveTerminalModes found, exactly; nothing when none were
// saved.
void RestoreTerminalModes();

// Takes the terminal of standard input out of its line mode (its own line editing,
// end-of-file key and echo), so that keys typed from now on reach the program as they are,
// as a line editor needs. Nothing unless standard input and output are a terminal in line
// mode with echo (where the editor edits), and nothing on Windows.
void TakeTerminalOutOfLineMode();

// From now on a stop of the program by job control (Ctrl-Z, SIGTSTP) gives the terminal of
// standard input the modes SaveTerminalModes found before the program stops, and the
// continuation (SIGCONT) gives it back the modes it had at the stop, once the program has the
// terminal again (continued in the background, it takes them when it is brought to the
// foreground). ReadStandardInput then answers kContinued, for a line editor to draw its line
// again. Nothing when no modes were saved, nor on Windows. A stop the program was started with
// ignored stays ignored.
void KeepTerminalModesAcrossStops();

// From now on the user's interrupt (Ctrl-C) and the system's requests to end the program
// (SIGTERM, SIGHUP) no longer end it: they are recorded, and ReadStandardInput returns on
// them. A signal the program was started with ignored stays ignored.
void CatchInterrupt();

// Whether an interrupt came since CatchInterrupt or the last ClearInterrupt.
bool Interrupted();
// Forgets the interrupts so far (not the requests to end).
void ClearInterrupt();
// The exit status a request to end asks for (128 + the signal's number) once one came, 0
// before. Never cleared.
int EndRequested();
// Whether the work under way should stop: an interrupt or a request to end came.
bool StopRequested();

enum class InputRead {
    kRead,
    kEnd,
    kInterrupted,
    kContinued, // the program was continued after a stop (KeepTerminalModesAcrossStops)
};

// Reads from standard input what is at hand, at least one byte and at most `capacity`,
// waiting for it; `count` is the number read. kInterrupted while StopRequested(), whatever
// the moment it came: before the call, or while it waits. kContinued, with nothing read, when
// the program was continued after a stop since the last kContinued (where
// KeepTerminalModesAcrossStops holds). kEnd at end of input or when it cannot be read.
InputRead ReadStandardInput(char* buffer, std::size_t capacity, std::size_t& count);

} // namespace platform
} // namespace VEKO_KALM
