// The bytes of a module file at chosen offsets, from the file itself or from memory: what
// the export-table readers parse. Every read is bounded by the file's size, and what a
// reader keeps is bounded whatever a damaged table claims. No system header here: the PE
// reader builds on any host, the ELF reader wherever the C library has <elf.h>, and both are
// fuzzed on Linux.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace VEKO_KALM {
namespace platform {

// At most this many bytes of export names are kept (a real module's take a few MiB at most);
// a table that claims more is taken for damaged.
constexpr std::uint64_t kMaxExportNameBytes = std::uint64_t{256} << 20;
// At most this many symbols or names are looked at, for the same reason.
constexpr std::uint64_t kMaxExportEntries = std::uint64_t{1} << 24;

class ModuleBytes {
  public:
    explicit ModuleBytes(std::uint64_t size) : size_(size) {}
    virtual ~ModuleBytes() = default;
    ModuleBytes(const ModuleBytes&) = delete;
    ModuleBytes& operator=(const ModuleBytes&) = delete;

    std::uint64_t Size() const { return size_; }

    // Whether [offset, offset + size) lies within the file, without overflow.
    bool Holds(std::uint64_t offset, std::uint64_t size) const {
        return offset <= size_ && size <= size_ - offset;
    }

    // Copies size bytes from offset; false when they do not all lie within the file or
    // cannot be read.
    bool Read(std::uint64_t offset, void* buffer, std::size_t size) {
        return Holds(offset, size) && (size == 0 || Fetch(offset, buffer, size));
    }

    template <typename T> bool ReadValue(std::uint64_t offset, T& value) {
        return Read(offset, &value, sizeof value);
    }

  protected:
    // Copies bytes that lie within the file.
    virtual bool Fetch(std::uint64_t offset, void* buffer, std::size_t size) = 0;

  private:
    std::uint64_t size_;
};

// A file's bytes held in memory (a fuzz input, a test's image).
class MemoryBytes final : public ModuleBytes {
  public:
    MemoryBytes(const void* data, std::size_t size)
        : ModuleBytes(size), data_(static_cast<const unsigned char*>(data)) {}

  protected:
    bool Fetch(std::uint64_t offset, void* buffer, std::size_t size) override {
        std::memcpy(buffer, data_ + offset, size);
        return true;
    }

  private:
    const unsigned char* data_;
};

// A file's bytes read through a window: the readers' many small reads of neighbouring
// entries cost one read of the file per window. The platform's file reads fill it.
class WindowedBytes : public ModuleBytes {
  public:
    static constexpr std::size_t kWindow = 64 * 1024;

  protected:
    explicit WindowedBytes(std::uint64_t size, std::size_t window = kWindow)
        : ModuleBytes(size), window_(window) {}

    // Reads exactly size bytes at offset (within the file); false when they cannot be read.
    virtual bool ReadFile(std::uint64_t offset, void* buffer, std::size_t size) = 0;

    bool Fetch(std::uint64_t offset, void* buffer, std::size_t size) override {
        if (size > window_.size())
            return ReadFile(offset, buffer, size);
        if (windowBytes_ == 0 || offset < windowStart_ || offset - windowStart_ > windowBytes_ ||
            size > windowBytes_ - (offset - windowStart_)) {
            windowStart_ = offset;
            windowBytes_ =
                static_cast<std::size_t>(std::min<std::uint64_t>(window_.size(), Size() - offset));
            if (!ReadFile(windowStart_, window_.data(), windowBytes_)) {
                windowBytes_ = 0;
                return false;
            }
        }
        std::memcpy(buffer, window_.data() + (offset - windowStart_), size);
        return true;
    }

  private:
    std::vector<unsigned char> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowBytes_ = 0;
};

// Reads the NUL-terminated text at offset whose NUL must come within limit bytes (it is
// kUnterminated otherwise) and within kMaxExportNameLength characters (kTooLong).
constexpr std::uint64_t kMaxExportNameLength = 64 * 1024;
enum class TextRead { kRead, kUnterminated, kTooLong, kUnreadable };
inline TextRead ReadText(ModuleBytes& file, std::uint64_t offset, std::uint64_t limit,
                         std::string& text) {
    text.clear();
    if (!file.Holds(offset, 0))
        return TextRead::kUnreadable;
    const bool cutByFile = limit > file.Size() - offset;
    limit = std::min(limit, file.Size() - offset);
    char chunk[256];
    for (std::uint64_t done = 0; done < limit;) {
        if (done > kMaxExportNameLength)
            return TextRead::kTooLong;
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, limit - done));
        if (!file.Read(offset + done, chunk, size))
            return TextRead::kUnreadable;
        const void* end = std::memchr(chunk, '\0', size);
        if (end != nullptr) {
            text.append(chunk, static_cast<std::size_t>(static_cast<const char*>(end) - chunk));
            return text.size() > kMaxExportNameLength ? TextRead::kTooLong : TextRead::kRead;
        }
        text.append(chunk, size);
        done += size;
    }
    return cutByFile ? TextRead::kUnreadable : TextRead::kUnterminated;
}

// What stands in the way of reading a module file's export names: the file is no module
// the loader would take (notAModule), or its table is damaged; reason null when nothing is.
struct ExportsProblem {
    const char* reason = nullptr;
    bool notAModule = false;
};

// Reads the export name at offset, whose NUL must come within limit bytes, and keeps it in
// names, all kept names within kMaxExportNameBytes (nameBytes counts them); the problem
// names the damage, with pastItsEnd for a name whose NUL does not come in time.
inline ExportsProblem KeepExportName(ModuleBytes& file, std::uint64_t offset, std::uint64_t limit,
                                     const char* pastItsEnd, std::uint64_t& nameBytes,
                                     std::vector<std::string>& names) {
    std::string name;
    ExportsProblem problem;
    switch (ReadText(file, offset, limit, name)) {
    case TextRead::kRead:
        break;
    case TextRead::kTooLong:
        problem.reason = "an export's name is longer than any module's";
        return problem;
    case TextRead::kUnterminated:
    case TextRead::kUnreadable:
        problem.reason = pastItsEnd;
        return problem;
    }
    nameBytes += name.size() + 1;
    if (nameBytes > kMaxExportNameBytes) {
        problem.reason = "the export names take more room than any module's";
        return problem;
    }
    names.push_back(std::move(name));
    return problem;
}

} // namespace platform
} // namespace VEKO_KALM
