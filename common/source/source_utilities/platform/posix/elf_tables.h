// What the look-up in a loaded module (module_symbols.cpp) and the reader of a module file
// (elf_exports.cpp) both decide alike: which dynamic symbols the loader's look-up by name
// answers, and what the dynamic tables must hold to be read at all. Written once, so that
// `rovik check` says what the library will do.
#pragma once

#include <elf.h>
#include <link.h>

#include <cstdint>

namespace VEKO_KALM {
namespace platform {
namespace posix {

// What a look-up by name makes of one dynamic symbol of the name.
enum class SymbolUse {
    kNone,          // not an export: the search goes on (undefined, local, hidden, ...)
    kAddress,       // the load base plus its value
    kAbsolute,      // its value as it stands (SHN_ABS): never an address inside the module
    kResolvedAtRun, // an indirect function or a unique symbol: only the loader can answer
    kThreadLocal,   // a thread's own copy, which lies in no segment of the module
};

constexpr ElfW(Half) kVersionHidden = 0x8000;
constexpr ElfW(Half) kVersionIndex = 0x7fff;
constexpr ElfW(Half) kFirstDefinedVersion = 2; // 0 is local and 1 the base version

// The loader's rule for a symbol of the looked-up name: a definition of global, weak or unique
// binding, of default or protected visibility, a function, object, common or untyped symbol
// (indirect functions and thread-local ones apart). `version` is the symbol's entry in the
// version table, null when the module has none. A name without a version takes the symbols of
// index 0 and 1 as they are and the others unless hidden: a hidden version is an older one,
// reached only by asking for it.
inline SymbolUse UseOfSymbol(const ElfW(Sym) & symbol, const ElfW(Half) * version) {
    // What nearly every entry point is, answered first: a global function of default
    // visibility with a value in a section of its own, not of a hidden version.
    if (symbol.st_info == ELF64_ST_INFO(STB_GLOBAL, STT_FUNC) && symbol.st_other == STV_DEFAULT &&
        symbol.st_shndx != SHN_UNDEF && symbol.st_shndx < SHN_LORESERVE && symbol.st_value != 0 &&
        (version == nullptr || (*version & kVersionHidden) == 0))
        return SymbolUse::kAddress;
    const unsigned binding = ELF64_ST_BIND(symbol.st_info);
    const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
    if (symbol.st_shndx == SHN_UNDEF ||
        (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) ||
        visibility == STV_HIDDEN || visibility == STV_INTERNAL)
        return SymbolUse::kNone;
    if (version != nullptr && (*version & kVersionIndex) >= kFirstDefinedVersion &&
        (*version & kVersionHidden) != 0)
        return SymbolUse::kNone;
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    if (type == STT_TLS)
        return SymbolUse::kThreadLocal;
    // The loader passes over a definition without a value, unless it is absolute.
    if (symbol.st_value == 0 && symbol.st_shndx != SHN_ABS)
        return SymbolUse::kNone;
    if (type == STT_GNU_IFUNC || binding == STB_GNU_UNIQUE)
        return SymbolUse::kResolvedAtRun;
    if (type != STT_FUNC && type != STT_OBJECT && type != STT_NOTYPE && type != STT_COMMON)
        return SymbolUse::kNone;
    return symbol.st_shndx == SHN_ABS ? SymbolUse::kAbsolute : SymbolUse::kAddress;
}

// Whether a look-up by name can find a symbol of that use as an export of the module itself:
// what `rovik check` lists. An absolute or thread-local symbol lies in none of its segments.
inline bool IsOwnExport(SymbolUse use) {
    return use == SymbolUse::kAddress || use == SymbolUse::kResolvedAtRun;
}

// A string table of `size` bytes with `room` bytes in its segment from its start: read only
// when it fits whole (its last byte, its NUL, checked by the caller who can read it).
inline bool StringTableFits(std::uint64_t size, std::uint64_t room) {
    return size != 0 && size <= room;
}

// A GNU hash table's layout from its four head words (bucket count, first symbol index, Bloom
// words, Bloom shift) and the bytes its segment holds from its start: the Bloom filter, the
// buckets, and as many chain entries as the rest of the segment holds. `fits` is false when
// the head, the filter or the buckets run past the segment.
struct GnuHashLayout {
    bool fits = false;
    std::uint64_t bucketsAt = 0;    // in bytes from the table's start
    std::uint64_t chainAt = 0;      // in bytes from the table's start
    std::uint64_t chainEntries = 0; // the chain's entries that fit the segment
};

inline GnuHashLayout LayOutGnuHash(const std::uint32_t head[4], std::uint64_t room) {
    GnuHashLayout layout;
    constexpr std::uint64_t kHead = 4 * sizeof(std::uint32_t);
    layout.bucketsAt = kHead + std::uint64_t{head[2]} * sizeof(ElfW(Addr));
    layout.chainAt = layout.bucketsAt + std::uint64_t{head[0]} * sizeof(std::uint32_t);
    layout.fits = room >= kHead && layout.chainAt <= room;
    if (layout.fits)
        layout.chainEntries = (room - layout.chainAt) / sizeof(std::uint32_t);
    return layout;
}

// A SysV hash table of `bucketCount` buckets and `chainCount` chain entries (one per symbol)
// fits when both lie in the bytes its segment holds and the symbol table holds that many
// symbols.
inline bool SysvHashFits(std::uint32_t bucketCount, std::uint32_t chainCount, std::uint64_t room,
                         std::uint64_t symbolCount) {
    const std::uint64_t words = 2 + std::uint64_t{bucketCount} + chainCount;
    return room >= 2 * sizeof(std::uint32_t) && words <= room / sizeof(std::uint32_t) &&
           chainCount <= symbolCount;
}

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
