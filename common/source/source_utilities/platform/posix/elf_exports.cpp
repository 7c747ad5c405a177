// The ELF reader of a module file's exports: the dynamic segment's tables, mapped from their
// addresses to file offsets through the loadable segments, each read checked against the
// file and against the segment that holds it.
#include "elf_exports.h"
#include "elf_tables.h"
#include "module_image.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <limits>

namespace VEKO_KALM {
namespace platform {
namespace posix {

namespace {

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);
using Dynamic = ElfW(Dyn);
using Symbol = ElfW(Sym);
using Address = ElfW(Addr);

ExportsProblem Damaged(const char* reason) {
    ExportsProblem problem;
    problem.reason = reason;
    return problem;
}

// A place in the file: where an address of the image lies and how many of the bytes from
// there the file holds in that segment.
struct Place {
    std::uint64_t offset = 0;
    std::uint64_t available = 0;
};

class Image {
  public:
    explicit Image(ModuleBytes& file) : file_(file) {}

    ExportsProblem ReadHeaders() {
        Header header;
        if (!file_.ReadValue(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
            return Damaged("the file is not an ELF file");
        if (header.e_ident[EI_CLASS] != kElfClass || header.e_ident[EI_DATA] != kElfByteOrder)
            return Damaged("the file is an ELF file of another class or byte order");
        if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0)
            return Damaged("the file has no program headers the loader can read");
        for (ElfW(Half) i = 0; i < header.e_phnum; ++i) {
            ProgramHeader segment;
            if (header.e_phoff >
                    std::numeric_limits<std::uint64_t>::max() - std::uint64_t{i} * sizeof segment ||
                !file_.ReadValue(header.e_phoff + std::uint64_t{i} * sizeof segment, segment))
                return Damaged("the file's program headers lie past its end");
            if (segment.p_type == PT_LOAD)
                loads_.push_back(segment);
            else if (segment.p_type == PT_DYNAMIC && !hasDynamic_) {
                dynamic_ = segment;
                hasDynamic_ = true;
            }
        }
        if (!hasDynamic_)
            return Damaged("the file has no dynamic segment");
        if (!file_.Holds(dynamic_.p_offset, dynamic_.p_filesz))
            return Damaged("the dynamic segment runs past the end of the file");
        return ExportsProblem();
    }

    const ProgramHeader& DynamicSegment() const { return dynamic_; }

    // Whether a loadable segment holds the image's address once loaded: the look-up answers
    // no address outside the module's own segments.
    bool Loads(Address address) const {
        for (const ProgramHeader& segment : loads_) {
            if (address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_memsz)
                return true;
        }
        return false;
    }

    // Where the image's address lies in the file; false when no loadable segment's file
    // bytes hold it.
    bool Locate(Address address, Place& place) const {
        for (const ProgramHeader& segment : loads_) {
            if (address < segment.p_vaddr || address - segment.p_vaddr >= segment.p_filesz)
                continue;
            const std::uint64_t into = address - segment.p_vaddr;
            if (segment.p_offset > std::numeric_limits<std::uint64_t>::max() - into)
                continue;
            place.offset = segment.p_offset + into;
            if (!file_.Holds(place.offset, 0))
                continue;
            place.available = std::min(segment.p_filesz - into, file_.Size() - place.offset);
            return true;
        }
        return false;
    }

    // The index-th entry of a table of T at the place, within the place's bytes.
    template <typename T> bool Entry(const Place& place, std::uint64_t index, T& value) const {
        if (index > place.available / sizeof(T) || (index + 1) * sizeof(T) > place.available)
            return false;
        return file_.ReadValue(place.offset + index * sizeof(T), value);
    }

  private:
    ModuleBytes& file_;
    std::vector<ProgramHeader> loads_;
    ProgramHeader dynamic_{};
    bool hasDynamic_ = false;
};

struct Tables {
    Address symbols = 0, strings = 0, gnuHash = 0, sysvHash = 0, versions = 0;
    std::uint64_t stringsSize = 0;
    std::uint64_t symbolSize = sizeof(Symbol);
    bool hasSymbols = false, hasStrings = false, hasGnuHash = false, hasSysvHash = false,
         hasVersions = false;
};

ExportsProblem ReadDynamic(ModuleBytes& file, const ProgramHeader& segment, Tables& tables) {
    const std::uint64_t count = std::min(segment.p_filesz / sizeof(Dynamic), kMaxExportEntries);
    for (std::uint64_t i = 0; i < count; ++i) {
        Dynamic entry;
        if (!file.ReadValue(segment.p_offset + i * sizeof entry, entry))
            return Damaged("the dynamic segment cannot be read");
        switch (entry.d_tag) {
        case DT_NULL:
            return ExportsProblem();
        case DT_SYMTAB:
            tables.symbols = entry.d_un.d_ptr;
            tables.hasSymbols = true;
            break;
        case DT_STRTAB:
            tables.strings = entry.d_un.d_ptr;
            tables.hasStrings = true;
            break;
        case DT_STRSZ:
            tables.stringsSize = entry.d_un.d_val;
            break;
        case DT_SYMENT:
            tables.symbolSize = entry.d_un.d_val;
            break;
        case DT_GNU_HASH:
            tables.gnuHash = entry.d_un.d_ptr;
            tables.hasGnuHash = true;
            break;
        case DT_HASH:
            tables.sysvHash = entry.d_un.d_ptr;
            tables.hasSysvHash = true;
            break;
        case DT_VERSYM:
            tables.versions = entry.d_un.d_ptr;
            tables.hasVersions = true;
            break;
        default:
            break;
        }
    }
    return ExportsProblem(); // no DT_NULL: the segment's end ends it
}

// How many entries the GNU hash table reaches: one past the last symbol of its chains.
ExportsProblem GnuSymbolCount(const Image& image, const Tables& tables, std::uint64_t& count) {
    Place place;
    std::uint32_t head[4];
    if (!image.Locate(tables.gnuHash, place) || !image.Entry(place, 0, head))
        return Damaged("the symbol hash table lies outside the file's loadable segments");
    const std::uint32_t bucketCount = head[0];
    if (bucketCount > kMaxExportEntries)
        return Damaged("the symbol hash table counts more buckets than a module has");
    const std::uint32_t symbolOffset = head[1];
    const GnuHashLayout layout = LayOutGnuHash(head, place.available);
    if (!layout.fits)
        return Damaged("the symbol hash table runs past its segment");
    const Place buckets{place.offset + layout.bucketsAt, place.available - layout.bucketsAt};
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < bucketCount; ++i) {
        std::uint32_t bucket = 0;
        if (!image.Entry(buckets, i, bucket))
            return Damaged("the symbol hash table runs past its segment");
        last = std::max(last, bucket);
    }
    if (last == 0) {
        count = symbolOffset;
        return ExportsProblem();
    }
    if (last < symbolOffset)
        return Damaged("the symbol hash table is damaged");
    const Place chain{place.offset + layout.chainAt, place.available - layout.chainAt};
    for (std::uint64_t index = last;; ++index) {
        std::uint32_t hash = 0;
        if (index - symbolOffset >= kMaxExportEntries ||
            !image.Entry(chain, index - symbolOffset, hash))
            return Damaged("the symbol hash table runs past its segment");
        if ((hash & 1) != 0) {
            count = index + 1;
            return ExportsProblem();
        }
    }
}

// The SysV hash table's chain count, once its buckets and chain are known to fit. Without a
// GNU table beside it, the look-ups walk its chains: each is walked once here, and a walk
// that visits more entries than the chain holds has met a loop.
ExportsProblem SysvSymbolCount(const Image& image, const Tables& tables, const Place& symbols,
                               std::uint64_t& count) {
    Place place;
    std::uint32_t head[2];
    if (!image.Locate(tables.sysvHash, place) || !image.Entry(place, 0, head))
        return Damaged("the symbol hash table lies outside the file's loadable segments");
    const std::uint32_t bucketCount = head[0];
    const std::uint32_t chainCount = head[1];
    if (!SysvHashFits(bucketCount, chainCount, place.available, symbols.available / sizeof(Symbol)))
        return Damaged("the symbol hash table runs past its segment");
    count = chainCount;
    if (tables.hasGnuHash)
        return ExportsProblem();
    const std::uint64_t bucketBytes = std::uint64_t{bucketCount} * sizeof(std::uint32_t);
    const Place buckets{place.offset + sizeof head, place.available - sizeof head};
    const Place chain{buckets.offset + bucketBytes, buckets.available - bucketBytes};
    std::uint64_t steps = 0;
    for (std::uint32_t i = 0; i < bucketCount; ++i) {
        std::uint32_t index = 0;
        if (!image.Entry(buckets, i, index))
            return Damaged("the symbol hash table runs past its segment");
        while (index != STN_UNDEF && index < chainCount) {
            if (++steps > chainCount)
                return Damaged("a chain of the symbol hash table loops");
            if (!image.Entry(chain, index, index))
                return Damaged("the symbol hash table runs past its segment");
        }
    }
    return ExportsProblem();
}

// How many entries the dynamic symbol table has: the SysV hash table's chain count, or
// without one what the GNU hash table reaches. A GNU table beside a SysV one is checked too:
// RovikIF's look-ups read it first.
ExportsProblem SymbolCount(const Image& image, const Tables& tables, const Place& symbols,
                           std::uint64_t& count) {
    if (!tables.hasSysvHash && !tables.hasGnuHash)
        return Damaged("the dynamic segment names no symbol hash table");
    if (tables.hasGnuHash) {
        if (const ExportsProblem problem = GnuSymbolCount(image, tables, count);
            problem.reason != nullptr)
            return problem;
    }
    if (tables.hasSysvHash)
        return SysvSymbolCount(image, tables, symbols, count);
    return ExportsProblem();
}

} // namespace

ExportsProblem ReadElfExports(ModuleBytes& file, std::vector<std::string>& names) {
    Image image(file);
    if (const ExportsProblem problem = image.ReadHeaders(); problem.reason != nullptr)
        return problem;
    Tables tables;
    if (const ExportsProblem problem = ReadDynamic(file, image.DynamicSegment(), tables);
        problem.reason != nullptr)
        return problem;
    if (!tables.hasSymbols || !tables.hasStrings)
        return Damaged("the dynamic segment names no symbol table or no string table");
    if (tables.symbolSize != sizeof(Symbol))
        return Damaged("the dynamic symbols have a size the loader does not read");
    Place symbols, strings, versions;
    if (!image.Locate(tables.symbols, symbols) || !image.Locate(tables.strings, strings) ||
        (tables.hasVersions && !image.Locate(tables.versions, versions)))
        return Damaged("a dynamic table lies outside the file's loadable segments");
    std::uint64_t count = 0;
    if (const ExportsProblem problem = SymbolCount(image, tables, symbols, count);
        problem.reason != nullptr)
        return problem;
    if (count > kMaxExportEntries)
        return Damaged("the symbol hash table counts more symbols than a module has");
    // The string table is read only whole, as the look-up reads it.
    char last = 1;
    if (!StringTableFits(tables.stringsSize, strings.available))
        return Damaged("the string table runs past its segment");
    if (!image.Entry(strings, tables.stringsSize - 1, last) || last != '\0')
        return Damaged("the string table does not end with a NUL");
    const std::uint64_t stringsSize = tables.stringsSize;

    std::uint64_t nameBytes = 0;
    for (std::uint64_t index = 1; index < count; ++index) {
        Symbol symbol;
        if (!image.Entry(symbols, index, symbol))
            return Damaged("the dynamic symbol table runs past its segment");
        ElfW(Half) version = 0;
        if (tables.hasVersions && !image.Entry(versions, index, version))
            return Damaged("the symbol version table runs past its segment");
        const SymbolUse use = UseOfSymbol(symbol, tables.hasVersions ? &version : nullptr);
        if (symbol.st_name == 0 || !IsOwnExport(use) ||
            (use == SymbolUse::kAddress && !image.Loads(symbol.st_value)))
            continue;
        if (symbol.st_name >= stringsSize)
            return Damaged("an export's name lies outside the string table");
        if (const ExportsProblem problem = KeepExportName(
                file, strings.offset + symbol.st_name, stringsSize - symbol.st_name,
                "an export's name runs past the end of the string table", nameBytes, names);
            problem.reason != nullptr)
            return problem;
    }
    return ExportsProblem();
}

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
