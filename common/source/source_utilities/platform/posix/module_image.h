// The check of a module file before the system loader maps it: what the Windows loader
// refuses as a damaged image, the POSIX loader maps and then faults on (a segment past the
// end of a truncated file raises SIGBUS when touched), or waits on (a FIFO).
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>

namespace VEKO_KALM {
namespace platform {
namespace posix {

// The ELF identification of this machine's modules (EI_CLASS, EI_DATA): what the loader
// takes, and what the export reader reads.
constexpr unsigned char kElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kElfByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// What is wrong with a module file, as a Windows error number and words for it.
struct ModuleFileProblem {
    std::uint32_t error; // 0: nothing found
    const char* reason;  // null when error is 0
};

// Where an image's program headers lie and how many bytes they take, from its ELF header;
// 0 when the header is not all there.
std::uint64_t ProgramHeadersOffset(const unsigned char* header, std::size_t headerBytes);
std::uint64_t ProgramHeadersSize(const unsigned char* header, std::size_t headerBytes);

// What the loader would refuse in an ELF image of fileSize bytes, given the bytes at hand
// from its start and its program headers (null when they were not read): not an ELF shared
// object of this machine's class, byte order and architecture; program headers outside the
// file; a loadable or dynamic segment whose file range runs past the end. Its error is 193;
// nothing (0) when the image may be loaded.
ModuleFileProblem ElfImageProblem(const unsigned char* header, std::size_t headerBytes,
                                  const unsigned char* table, std::size_t tableBytes,
                                  std::uint64_t fileSize);

// Opens the file without blocking (a FIFO would hold the loader's open for ever), and
// checks it: a directory is 5, anything but a regular file 193, then ElfImageProblem on its
// headers, read once. One open, one status query and (for headers beyond the first 4 KiB
// only) a second read. A file that cannot be opened is left to the loader, whose answer
// stays the one it always gave (126 for a file that is not there).
ModuleFileProblem CheckModuleFile(const char* path);

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
