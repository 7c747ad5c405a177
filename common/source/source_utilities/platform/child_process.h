// A child process of the host tools, read line by line: started from a program file with
// its arguments, its standard output a pipe that the parent reads with a time limit, its
// standard error the parent's, ended by force when it has to be, and how it ended. Part of
// rovikif_platform_tools, never used by the library itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VEKO_KALM {
namespace platform {

// How a child process ended.
struct ChildEnding {
    // It ended by a signal (POSIX), or with a Windows exception code (an access violation,
    // a stack overflow, an abort's fast fail).
    bool abnormal = false;
    // The exit status, the signal's number, or the exception code.
    std::uint32_t code = 0;
    // Words for it: "exit status 3", "signal 11 (Segmentation fault)", "exception
    // 0xc0000005 (access violation)".
    std::string text;
};

class ChildProcess {
  public:
    ChildProcess();
    ~ChildProcess(); // ends a child still running, by force
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program with the arguments (without the program's own name); false with
    // the system's words in `failure` when it cannot be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               std::string& failure);

    enum class Read { kLine, kEnd, kTimeout };
    // The next line of the child's standard output, without its line end: kEnd once the
    // child has closed it (ended), kTimeout when nothing came for `milliseconds`.
    Read ReadLine(std::string& line, int milliseconds);

    // Ends the child by force (SIGKILL, TerminateProcess).
    void Kill();

    // Waits for the child to end and answers how it did.
    ChildEnding Wait();

    struct State;

    // Takes the next line out of the output read so far (`pending`), without its LF or CR LF;
    // once the output has ended (`ended`), also what is left of it without a line end. False
    // when no line is to be had (yet). The same on every platform (child_process.cpp).
    static bool TakeLine(std::string& pending, bool ended, std::string& line);

  private:
    std::unique_ptr<State> state_;
};

} // namespace platform
} // namespace VEKO_KALM
