// A standard I/O stream with its name and mode, opened shared so that other handles and
// processes may read and write the file meanwhile. Writes, flushes and the close are
// serialised by the file's own lock.
#pragma once

#include "uMutex.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VEKO_KALM {

class uFile {
  public:
    // Nothing is opened. A null name gives an empty one. The mode text is not copied: it
    // must outlive the object.
    uFile(const char* name, const char* mode);
    // Does not close the stream; the owner closes it first.
    virtual ~uFile();
    uFile(const uFile&) = delete;
    uFile& operator=(const uFile&) = delete;

    // Opens the file (a null name keeps the stored one) with the stream mode, shared for
    // reading and writing. A stream still open is closed first. True when a stream is open.
    bool Open(const char* name, const char* mode);

    // Writes the bytes in one stream write; the number written, 0 when not open.
    std::uint32_t Write(const void* data, std::uint64_t length);

    // False when the flush failed or the file is not open.
    bool Flush();

    // Write, then Flush, under one hold of the file's lock; true when every byte was written
    // and the flush succeeded.
    bool WriteAndFlush(const void* data, std::uint64_t length);

    // True when a stream was closed, false when none was open.
    bool Close();

    bool IsOpen() const { return isOpen_; }
    const std::string& GetName() const { return name_; }
    const char* GetMode() const { return mode_; }

  private:
    std::atomic<bool> isOpen_{false};
    std::string name_;
    const char* mode_;
    std::FILE* stream_ = nullptr;
    uMutex mutex_;
};

} // namespace VEKO_KALM
