// The ELF reader of a module file's exports: the dynamic segment's tables, mapped from their
// addresses to file offsets through the loadable segments, each read checked against the
// file and against the segment that holds it. Its dynamic relocations are read the same way,
// for the exports that the module's own references reach through the loader's search.
#include "elf_exports.h"
#include "elf_tables.h"
#include "module_image.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <iterator>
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
using Relocation = ElfW(Rela);

// The relocations by which the loader binds a reference to a symbol by its name, searching
// the process's global scope first: a call through the PLT, a pointer in the GOT, an address
// stored in data. Only the forms with an addend occur on these machines.
#if defined(__x86_64__)
constexpr std::uint32_t kBindingRelocations[] = {R_X86_64_JUMP_SLOT, R_X86_64_GLOB_DAT,
                                                 R_X86_64_64};
#elif defined(__aarch64__)
constexpr std::uint32_t kBindingRelocations[] = {R_AARCH64_JUMP_SLOT, R_AARCH64_GLOB_DAT,
                                                 R_AARCH64_ABS64};
#else
constexpr std::uint32_t kBindingRelocations[] = {0}; // R_*_NONE: none is read
#endif

bool BindsByName(std::uint32_t type) {
    return type != 0 && std::find(std::begin(kBindingRelocations), std::end(kBindingRelocations),
                                  type) != std::end(kBindingRelocations);
}

// A relocation's symbol index and type, in this machine's ELF class.
#if __ELF_NATIVE_CLASS == 64
std::uint64_t SymbolOf(const Relocation& relocation) {
    return ELF64_R_SYM(relocation.r_info);
}
std::uint32_t TypeOf(const Relocation& relocation) {
    return static_cast<std::uint32_t>(ELF64_R_TYPE(relocation.r_info));
}
#else
std::uint64_t SymbolOf(const Relocation& relocation) {
    return ELF32_R_SYM(relocation.r_info);
}
std::uint32_t TypeOf(const Relocation& relocation) {
    return ELF32_R_TYPE(relocation.r_info);
}
#endif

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
    // The relocations (DT_RELA) and those of the PLT (DT_JMPREL), each with its size in bytes.
    Address relocations = 0, pltRelocations = 0;
    std::uint64_t relocationsSize = 0, pltRelocationsSize = 0;
    std::uint64_t relocationSize = sizeof(Relocation);
    std::uint64_t pltRelocationForm = DT_RELA;
    bool hasRelocations = false, hasPltRelocations = false;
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
        case DT_RELA:
            tables.relocations = entry.d_un.d_ptr;
            tables.hasRelocations = true;
            break;
        case DT_RELASZ:
            tables.relocationsSize = entry.d_un.d_val;
            break;
        case DT_RELAENT:
            tables.relocationSize = entry.d_un.d_val;
            break;
        case DT_JMPREL:
            tables.pltRelocations = entry.d_un.d_ptr;
            tables.hasPltRelocations = true;
            break;
        case DT_PLTRELSZ:
            tables.pltRelocationsSize = entry.d_un.d_val;
            break;
        case DT_PLTREL:
            tables.pltRelocationForm = entry.d_un.d_val;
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

// Marks in `bound` the symbols that the relocation table of `size` bytes at `address` binds by
// name; a table that does not fit its segment, or that names a symbol past the symbol table,
// is damaged.
ExportsProblem MarkBoundSymbols(const Image& image, Address address, std::uint64_t size,
                                std::vector<bool>& bound) {
    if (size == 0)
        return ExportsProblem();
    Place place;
    if (!image.Locate(address, place))
        return Damaged("a relocation table lies outside the file's loadable segments");
    if (size > place.available)
        return Damaged("a relocation table runs past its segment");
    const std::uint64_t count = size / sizeof(Relocation);
    if (count > kMaxExportEntries)
        return Damaged("a relocation table holds more entries than a module has");
    for (std::uint64_t i = 0; i < count; ++i) {
        Relocation relocation;
        if (!image.Entry(place, i, relocation))
            return Damaged("a relocation table runs past its segment");
        const std::uint64_t index = SymbolOf(relocation);
        if (index == STN_UNDEF || !BindsByName(TypeOf(relocation)))
            continue;
        if (index >= bound.size())
            return Damaged("a relocation names a symbol past the dynamic symbol table");
        bound[index] = true;
    }
    return ExportsProblem();
}

// The names of the module's own exports that its relocations bind by name: `own` holds the
// symbol index of each export whose name stands in `names` from `first` on, or STN_UNDEF for
// one of protected visibility, which the loader binds to the module's own definition whatever
// else the process defines.
ExportsProblem ReadBoundFromOutside(const Image& image, const Tables& tables,
                                    std::uint64_t symbolCount,
                                    const std::vector<std::uint32_t>& own,
                                    const std::vector<std::string>& names, std::size_t first,
                                    std::vector<std::string>& boundFromOutside) {
    if (!tables.hasRelocations && !tables.hasPltRelocations)
        return ExportsProblem();
    if (tables.relocationSize != sizeof(Relocation))
        return Damaged("the relocations have a size the loader does not read");
    std::vector<bool> bound(symbolCount, false);
    if (tables.hasRelocations) {
        if (const ExportsProblem problem =
                MarkBoundSymbols(image, tables.relocations, tables.relocationsSize, bound);
            problem.reason != nullptr)
            return problem;
    }
    // PLT relocations of the form without an addend are not this machine's: not read.
    if (tables.hasPltRelocations && tables.pltRelocationForm == DT_RELA) {
        if (const ExportsProblem problem =
                MarkBoundSymbols(image, tables.pltRelocations, tables.pltRelocationsSize, bound);
            problem.reason != nullptr)
            return problem;
    }
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (bound[own[i]])
            boundFromOutside.push_back(names[first + i]);
    }
    return ExportsProblem();
}

} // namespace

ExportsProblem ReadElfExports(ModuleBytes& file, std::vector<std::string>& names,
                              std::vector<std::string>& boundFromOutside) {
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
    const std::size_t first = names.size();
    // Each export's symbol index (STN_UNDEF for a protected one), beside its name.
    std::vector<std::uint32_t> own;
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
        own.push_back(ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT
                          ? static_cast<std::uint32_t>(index)
                          : std::uint32_t{STN_UNDEF});
    }
    return ReadBoundFromOutside(image, tables, count, own, names, first, boundFromOutside);
}

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
