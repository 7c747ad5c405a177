// The module file's check before dlopen: its kind, then its ELF headers against the file's
// length.
#include "module_image.h"

#include "../last_error.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace VEKO_KALM {
namespace platform {
namespace posix {

namespace {

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

#if defined(__x86_64__)
constexpr ElfW(Half) kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr ElfW(Half) kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr ElfW(Half) kMachine = EM_386;
#elif defined(__arm__)
constexpr ElfW(Half) kMachine = EM_ARM;
#else
constexpr ElfW(Half) kMachine = EM_NONE; // not checked: the loader says
#endif

// Enough for the ELF header and the program headers of every module seen in practice.
constexpr std::size_t kFirstRead = 4096;

constexpr ModuleFileProblem kNone{0, nullptr};

constexpr ModuleFileProblem Damaged(const char* reason) {
    return ModuleFileProblem{kErrorBadModuleFormat, reason};
}

// Whether [offset, offset + size) lies within the file, without overflow.
bool WithinFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

bool ReadAt(int descriptor, unsigned char* buffer, std::size_t size, std::uint64_t offset,
            std::size_t& count) {
    count = 0;
    while (count < size) {
        const ssize_t read =
            ::pread(descriptor, buffer + count, size - count, static_cast<off_t>(offset + count));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            break;
        count += static_cast<std::size_t>(read);
    }
    return true;
}

ModuleFileProblem KindProblem(mode_t mode) {
    if (S_ISDIR(mode))
        return ModuleFileProblem{kErrorAccessDenied, "the path names a directory"};
    if (S_ISFIFO(mode))
        return Damaged("the path names a FIFO, not a regular file");
    if (S_ISSOCK(mode))
        return Damaged("the path names a socket, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Damaged("the path names a device, not a regular file");
    if (!S_ISREG(mode))
        return Damaged("the path names no regular file");
    return kNone;
}

} // namespace

ModuleFileProblem ElfImageProblem(const unsigned char* header, std::size_t headerBytes,
                                  const unsigned char* table, std::size_t tableBytes,
                                  std::uint64_t fileSize) {
    if (headerBytes < SELFMAG || std::memcmp(header, ELFMAG, SELFMAG) != 0)
        return Damaged("the file is not an ELF file");
    if (headerBytes < sizeof(Header) || fileSize < sizeof(Header))
        return Damaged("the file is cut short inside its ELF header");
    if (header[EI_CLASS] != kElfClass)
        return Damaged(kElfClass == ELFCLASS64
                           ? "the file is an ELF file of another class (not 64-bit)"
                           : "the file is an ELF file of another class (not 32-bit)");
    if (header[EI_DATA] != kElfByteOrder)
        return Damaged("the file is an ELF file of the other byte order");
    Header fields;
    std::memcpy(&fields, header, sizeof fields);
    if (fields.e_type != ET_DYN)
        return Damaged("the file is an ELF file but not a shared object");
    if (kMachine != EM_NONE && fields.e_machine != kMachine)
        return Damaged("the file is an ELF file for another machine");
    if (fields.e_phnum == 0 || fields.e_phentsize != sizeof(ProgramHeader))
        return Damaged("the file has no program headers the loader can read");
    const std::uint64_t tableSize = ProgramHeadersSize(header, headerBytes);
    if (!WithinFile(fields.e_phoff, tableSize, fileSize))
        return Damaged("the file's program headers lie past its end (cut short?)");
    if (table == nullptr || tableBytes < tableSize)
        return Damaged("the file's program headers cannot be read");
    for (ElfW(Half) i = 0; i < fields.e_phnum; ++i) {
        ProgramHeader segment;
        std::memcpy(&segment, table + i * sizeof segment, sizeof segment);
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC)
            continue;
        if (!WithinFile(segment.p_offset, segment.p_filesz, fileSize))
            return Damaged(segment.p_type == PT_LOAD
                               ? "a loadable segment runs past the end of the file (cut short?)"
                               : "the dynamic segment runs past the end of the file (cut short?)");
    }
    return kNone;
}

std::uint64_t ProgramHeadersOffset(const unsigned char* header, std::size_t headerBytes) {
    Header fields;
    if (headerBytes < sizeof fields)
        return 0;
    std::memcpy(&fields, header, sizeof fields);
    return fields.e_phoff;
}

std::uint64_t ProgramHeadersSize(const unsigned char* header, std::size_t headerBytes) {
    Header fields;
    if (headerBytes < sizeof fields)
        return 0;
    std::memcpy(&fields, header, sizeof fields);
    return std::uint64_t{fields.e_phnum} * sizeof(ProgramHeader);
}

ModuleFileProblem CheckModuleFile(const char* path) {
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // A socket cannot be opened as a file at all.
        return errno == ENXIO ? Damaged("the path names a socket, not a regular file") : kNone;
    }
    ModuleFileProblem problem = kNone;
    struct stat status;
    if (::fstat(descriptor, &status) == 0)
        problem = KindProblem(status.st_mode);
    if (problem.error == 0) {
        const auto fileSize = static_cast<std::uint64_t>(status.st_size);
        unsigned char first[kFirstRead];
        std::size_t count = 0;
        if (!ReadAt(descriptor, first, sizeof first, 0, count)) {
            problem = Damaged("the file's headers cannot be read");
        } else {
            const std::uint64_t offset = ProgramHeadersOffset(first, count);
            const std::uint64_t size = ProgramHeadersSize(first, count);
            if (offset <= count && size <= count - offset) {
                problem = ElfImageProblem(first, count, first + offset, count - offset, fileSize);
            } else if (!WithinFile(offset, size, fileSize)) {
                problem = ElfImageProblem(first, count, nullptr, 0, fileSize);
            } else {
                // Program headers beyond the first read (at most 64 Ki entries): once more.
                std::vector<unsigned char> table(static_cast<std::size_t>(size));
                std::size_t read = 0;
                if (!ReadAt(descriptor, table.data(), table.size(), offset, read))
                    problem = Damaged("the file's program headers cannot be read");
                else
                    problem = ElfImageProblem(first, count, table.data(), read, fileSize);
            }
        }
    }
    ::close(descriptor);
    return problem;
}

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
