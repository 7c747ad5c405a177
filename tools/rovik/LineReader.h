// Lines from standard input: with line editing and history through libedit on a terminal
// where it is available, plain lines otherwise.
#pragma once

#include <string>

namespace rovik {

class LineReader {
  public:
    explicit LineReader(bool terminal) : terminal_(terminal) {}
    // False at end of input (or when a read was interrupted).
    bool Read(const char* prompt, std::string& line);

  private:
    bool terminal_;
};

} // namespace rovik
