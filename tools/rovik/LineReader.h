// Lines from standard input: with line editing and history through libedit on a terminal
// where it is available, plain lines otherwise. Every read returns on the user's interrupt
// (the platform's CatchInterrupt), whenever it comes.
#pragma once

#include <string>

namespace rovik {

class LineReader {
  public:
    enum class Result { kLine, kEnd, kInterrupted };

    explicit LineReader(bool terminal);
    // The next line without its line end; a last line without one counts as a line.
    Result Read(const char* prompt, std::string& line);

  private:
    Result ReadPlain(std::string& line);

    bool terminal_;
    std::string pending_; // read but not yet returned
};

} // namespace rovik
