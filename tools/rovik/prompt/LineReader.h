// Lines from standard input: with line editing and history through libedit on a terminal
// where it is available, plain lines otherwise. Every read returns on the user's interrupt
// or a request to end (the platform's CatchInterrupt), whenever it comes. The terminal's
// modes are saved when the reader is made and restored when it goes, and on a terminal they
// are its own while rovik is stopped by job control (Ctrl-Z): continued, the reader takes its
// modes again and draws its prompt and line again.
#pragma once

#include <string>

namespace rovik {

class LineReader {
  public:
    enum class Result { kLine, kEnd, kInterrupted, kTooLong };

    explicit LineReader(bool terminal);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line end; a last line without one counts as a line.
    // kTooLong for a line longer than kMaxLineLength (script/ScriptLimits.h), as soon as it is.
    Result Read(const char* prompt, std::string& line);

  private:
    Result ReadPlain(std::string& line);

    bool terminal_;
    bool editing_ = false;    // libedit reads the lines
    const char* prompt_ = ""; // of the plain line being read
    std::string pending_;     // read but not yet returned, from start_ on
    std::size_t start_ = 0;   // where the next line starts in pending_
    std::size_t scanned_ = 0; // pending_ holds no line end between start_ and here
};

} // namespace rovik
