// A trace logger: builds each record (category letters, time prefix, message, one line
// feed) in its own buffer under its lock and writes it to its log file and, as its flags
// say, to the standard output and the debugger output.
#pragma once

#include "uFile.h"
#include "uMutex.h"

#include <atomic>
#include <cstdarg>
#include <memory>
#include <string>

namespace VEKO_KALM {

class uLogger {
  public:
    static constexpr int kBufferSize = 4096;
    static constexpr int kCategoryPrefixLength = 6;

    // A logger for the log file path (null: empty). Nothing is opened or created on disk:
    // the first record opens the file, appending ("a+") or truncating it ("w+").
    uLogger(const char* path, bool appendToFile);
    // Closes the file.
    virtual ~uLogger();
    uLogger(const uLogger&) = delete;
    uLogger& operator=(const uLogger&) = delete;

    // Switches records on or off and returns the previous state. Switching off closes the
    // file; the next record after switching on opens it again.
    bool SetEnabled(bool on);
    bool IsEnabled() const { return enabled_; }

    // Extra outputs of every record.
    void SetEchoToConsole(bool on) { echoToConsole_ = on; }
    bool GetEchoToConsole() const { return echoToConsole_; }
    void SetEchoToDebugger(bool on) { echoToDebugger_ = on; }
    bool GetEchoToDebugger() const { return echoToDebugger_; }

    const std::string& GetFileName() const { return fileName_; }
    bool GetAppendToFile() const { return appendToFile_; }
    int GetCategoryMask() const { return categoryMask_; }

    // Formats and writes one record; dropped while switched off, for category 0, for a
    // category mask of 0 and for a null format. A message too long for the buffer is cut
    // so that the record, its line feed and its terminator fit.
    void VPrint(int category, int detail, const char* format, std::va_list arguments) noexcept;

    // Writes five positions for the categories 1, 2, 4, 8, 16 ("M", "W", "F", "A", "E" or a
    // blank) and a blank, terminated; the destination holds at least 7 bytes. Returns 6.
    static int FormatCategoryPrefix(int category, char* destination);

    // Takes a new time snapshot and writes the prefix of the detail (1 date, 2 time of day
    // with milliseconds, 3 both, anything else one blank) within the limit, terminator
    // included. Returns the number of characters written.
    static int FormatTimePrefix(char* destination, int limit, int detail);

    // Replaces the line break at the end of the text (LF, CR, CR LF or LF CR) by one LF,
    // or appends one, and terminates the text. A length of 0 means: measure it. The text
    // is cut where the capacity (terminator included, at least 2) leaves no room for the
    // LF. Returns the new length.
    static int TerminateLine(char* text, int length, int capacity);

  private:
    // Writes the record in the buffer to the file, then the standard output, then the
    // debugger output, each flushed. Called under the lock. Returns the record's length.
    int Output(char* text, int length);

    uFile file_;
    std::string fileName_;
    std::atomic<bool> enabled_{true};
    std::atomic<bool> echoToConsole_{false};
    std::atomic<bool> echoToDebugger_{false};
    bool appendToFile_;
    bool fileOpened_ = false;
    uMutex mutex_;
    int bufferSize_ = kBufferSize;
    std::unique_ptr<char[]> buffer_;
    int categoryMask_ = 31;
};

} // namespace VEKO_KALM
