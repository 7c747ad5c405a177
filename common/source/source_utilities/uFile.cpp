// uFile: a stream shared with other processes, written whole records at a time.
#include "uFile.h"

#include "platform/files.h"

#include <limits>

namespace VEKO_KALM {

uFile::uFile(const char* name, const char* mode)
    : name_(name == nullptr ? "" : name), mode_(mode) {}

uFile::~uFile() = default;

bool uFile::Open(const char* name, const char* mode) {
    uMutexGuard hold(mutex_);
    if (name != nullptr)
        name_ = name;
    mode_ = mode;
    // Reopening must not lose the earlier stream.
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (mode_ != nullptr)
        stream_ = platform::OpenSharedStream(name_.c_str(), mode_);
    isOpen_ = stream_ != nullptr;
    return isOpen_;
}

std::uint32_t uFile::Write(const void* data, std::uint64_t length) {
    if (!isOpen_ || data == nullptr)
        return 0;
    uMutexGuard hold(mutex_);
    // A close on another thread may have come in between.
    if (stream_ == nullptr)
        return 0;
    const std::size_t written = std::fwrite(data, 1, static_cast<std::size_t>(length), stream_);
    return written > std::numeric_limits<std::uint32_t>::max()
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(written);
}

bool uFile::Flush() {
    if (!isOpen_)
        return false;
    uMutexGuard hold(mutex_);
    return stream_ != nullptr && std::fflush(stream_) == 0;
}

bool uFile::WriteAndFlush(const void* data, std::uint64_t length) {
    if (!isOpen_)
        return false;
    uMutexGuard hold(mutex_);
    if (stream_ == nullptr)
        return false;
    const std::size_t size = static_cast<std::size_t>(length);
    const bool written = data == nullptr || std::fwrite(data, 1, size, stream_) == size;
    return std::fflush(stream_) == 0 && written;
}

bool uFile::Close() {
    isOpen_ = false;
    uMutexGuard hold(mutex_);
    if (stream_ == nullptr)
        return false;
    // A failed close still leaves the file closed; it is not reported.
    std::fclose(stream_);
    stream_ = nullptr;
    return true;
}

} // namespace VEKO_KALM
