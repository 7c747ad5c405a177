// The module-file readers over any bytes: the export-table readers of both formats (ELF as
// Linux reads it, PE as Windows reads it) and the ELF header check that runs before dlopen.
// The input is a whole module file. Checks: nothing is read outside the input (the
// sanitizers), every name read is a text of the input, every name the ELF reader finds bound
// by the module's own relocations is one of its exports, reading through a small window of the
// file gives what reading from memory gives, and a header the check passes is one the ELF
// reader takes. Seeds: real modules of the build (fuzz/CMakeLists.txt) and small images
// with damaged tables (make_corpus.py).
#include "fuzz_input.h"

#include "platform/module_bytes.h"
#include "platform/posix/elf_exports.h"
#include "platform/posix/module_image.h"
#include "platform/win32/pe_exports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace platform = VEKO_KALM::platform;

// The input as a file read through a window of a few bytes, so that reads across the
// window's edges are tried.
class WindowedInput final : public platform::WindowedBytes {
  public:
    WindowedInput(const std::uint8_t* data, std::size_t size, std::size_t window)
        : WindowedBytes(size, window), data_(data) {}

  protected:
    bool ReadFile(std::uint64_t offset, void* buffer, std::size_t size) override {
        FUZZ_CHECK(offset <= Size() && size <= Size() - offset,
                   "window read of " + std::to_string(size) + " at " + std::to_string(offset));
        std::memcpy(buffer, data_ + offset, size);
        return true;
    }

  private:
    const std::uint8_t* data_;
};

std::string Reason(const platform::ExportsProblem& problem) {
    return problem.reason != nullptr ? problem.reason : "(none)";
}

// What a reader finds: its problem, the export names and (ELF) those bound from outside.
struct Found {
    platform::ExportsProblem problem;
    std::vector<std::string> names;
    std::vector<std::string> boundFromOutside;
};

using Reader = Found (*)(platform::ModuleBytes&);

Found ReadElf(platform::ModuleBytes& file) {
    Found found;
    found.problem = platform::posix::ReadElfExports(file, found.names, found.boundFromOutside);
    return found;
}

Found ReadPe(platform::ModuleBytes& file) {
    Found found;
    found.problem = platform::win32::ReadPeExports(file, found.names);
    return found;
}

void CheckReader(const char* format, Reader read, const std::uint8_t* data, std::size_t size,
                 platform::ExportsProblem& problem) {
    platform::MemoryBytes memory(data, size);
    const Found found = read(memory);
    problem = found.problem;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const std::string& name : found.names) {
        FUZZ_CHECK(name.find('\0') == std::string::npos,
                   std::string(format) + " name with a NUL: " + fuzz::Printable(name));
        FUZZ_CHECK(input.find(name + '\0') != std::string::npos,
                   std::string(format) + " name not a text of the input: " + fuzz::Printable(name));
    }
    for (const std::string& name : found.boundFromOutside) {
        FUZZ_CHECK(std::find(found.names.begin(), found.names.end(), name) != found.names.end(),
                   std::string(format) +
                       " name bound from outside is no export: " + fuzz::Printable(name));
    }
    WindowedInput windowed(data, size, 1 + size % 61);
    const Found through = read(windowed);
    FUZZ_CHECK(through.names == found.names && through.boundFromOutside == found.boundFromOutside &&
                   through.problem.reason == problem.reason &&
                   through.problem.notAModule == problem.notAModule,
               std::string(format) + " through a window: " + Reason(through.problem) + " and " +
                   std::to_string(through.names.size()) + " names (" +
                   std::to_string(through.boundFromOutside.size()) +
                   " bound from outside), from memory: " + Reason(problem) + " and " +
                   std::to_string(found.names.size()) + " names (" +
                   std::to_string(found.boundFromOutside.size()) + " bound from outside)");
}

// The ELF reader's answers about the headers, which the header check decides before it.
bool IsHeaderReason(const char* reason) {
    static const char* const kHeaderReasons[] = {
        "the file is not an ELF file",
        "the file is an ELF file of another class or byte order",
        "the file has no program headers the loader can read",
        "the file's program headers lie past its end",
        "the dynamic segment runs past the end of the file",
    };
    return reason != nullptr &&
           std::any_of(std::begin(kHeaderReasons), std::end(kHeaderReasons),
                       [&](const char* header) { return std::strcmp(reason, header) == 0; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::ExportsProblem elf, pe;
    CheckReader("ELF", &ReadElf, data, size, elf);
    CheckReader("PE", &ReadPe, data, size, pe);

    // The header check as CheckModuleFile hands it the file: its first bytes, and the program
    // headers where the header puts them, when the file holds them.
    const std::size_t first = std::min<std::size_t>(size, 4096);
    const std::uint64_t offset = platform::posix::ProgramHeadersOffset(data, first);
    const std::uint64_t tableSize = platform::posix::ProgramHeadersSize(data, first);
    const bool held = offset <= size && tableSize <= size - offset;
    const platform::posix::ModuleFileProblem header = platform::posix::ElfImageProblem(
        data, first, held ? data + offset : nullptr, held ? size - offset : 0, size);
    FUZZ_CHECK((header.error == 0) == (header.reason == nullptr),
               "header check error " + std::to_string(header.error));
    FUZZ_CHECK(header.error == 0 || header.error == 193,
               "header check error " + std::to_string(header.error));
    FUZZ_CHECK(header.error != 0 || !IsHeaderReason(elf.reason),
               "the header check passes a file whose headers the ELF reader refuses: " +
                   Reason(elf));
    return 0;
}
