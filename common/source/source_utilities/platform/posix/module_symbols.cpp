// GNU and SysV hash-table look-ups over a loaded object's dynamic symbol table.
#include "module_symbols.h"
#include "elf_tables.h"

#include <elf.h>

#include <algorithm>
#include <cstring>

namespace VEKO_KALM {
namespace platform {
namespace posix {

namespace {

// Whether the table's text at the offset is the name. The table ends with a NUL (checked when
// the tables are read), so the comparison stays inside it.
bool NameIs(const char* strings, ElfW(Xword) size, ElfW(Word) offset, const char* name) {
    return offset < size && std::strcmp(strings + offset, name) == 0;
}

// The bytes from `at` to the end of the loaded segment that holds it; 0 outside every one.
std::size_t RoomAt(ElfW(Addr) base, const ElfW(Phdr) * headers, ElfW(Half) count, const void* at) {
    const auto address = reinterpret_cast<ElfW(Addr)>(at);
    for (ElfW(Half) i = 0; i < count; ++i) {
        const ElfW(Phdr)& header = headers[i];
        if (header.p_type != PT_LOAD)
            continue;
        const ElfW(Addr) begin = base + header.p_vaddr;
        if (address - begin < header.p_memsz)
            return static_cast<std::size_t>(header.p_memsz - (address - begin));
    }
    return 0;
}

} // namespace

ModuleSymbols::ModuleSymbols(const link_map* map, const ElfW(Phdr) * headers,
                             ElfW(Half) headerCount) {
    if (map == nullptr || map->l_ld == nullptr)
        return;
    base_ = map->l_addr;
    // The loader rewrites the dynamic section's addresses to run-time ones when the section
    // is writable, and leaves them as offsets from the load base where it is read-only. A
    // test of the value against the base cannot tell: a copy loaded below its link address
    // has a base that wraps.
    bool relocated = false;
    for (ElfW(Half) i = 0; i < headerCount; ++i) {
        if (headers[i].p_type == PT_DYNAMIC)
            relocated = (headers[i].p_flags & PF_W) != 0;
    }
    const auto resolved = [&](ElfW(Addr) value) { return relocated ? value : base_ + value; };
    for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB:
            symbols_ = reinterpret_cast<const ElfW(Sym)*>(resolved(entry->d_un.d_ptr));
            break;
        case DT_STRTAB:
            strings_ = reinterpret_cast<const char*>(resolved(entry->d_un.d_ptr));
            break;
        case DT_STRSZ:
            stringsSize_ = entry->d_un.d_val;
            break;
        case DT_GNU_HASH:
            gnuHash_ = reinterpret_cast<const std::uint32_t*>(resolved(entry->d_un.d_ptr));
            break;
        case DT_HASH:
            sysvHash_ = reinterpret_cast<const std::uint32_t*>(resolved(entry->d_un.d_ptr));
            break;
        case DT_VERSYM:
            versions_ = reinterpret_cast<const ElfW(Half)*>(resolved(entry->d_un.d_ptr));
            break;
        default:
            break;
        }
    }
    if (symbols_ == nullptr || strings_ == nullptr) {
        gnuHash_ = nullptr;
        sysvHash_ = nullptr;
        return;
    }
    const auto room = [&](const void* at) { return RoomAt(base_, headers, headerCount, at); };
    symbolCount_ = room(symbols_) / sizeof(ElfW(Sym));
    if (symbolCount_ == 0 || !StringTableFits(stringsSize_, room(strings_)) ||
        strings_[stringsSize_ - 1] != '\0')
        damaged_ = true;
    if (versions_ != nullptr) {
        versionCount_ = room(versions_) / sizeof(ElfW(Half));
        damaged_ = damaged_ || versionCount_ == 0;
    }
    if (gnuHash_ != nullptr) {
        const std::size_t hashRoom = room(gnuHash_);
        const GnuHashLayout layout = hashRoom < 4 * sizeof(std::uint32_t)
                                         ? GnuHashLayout{}
                                         : LayOutGnuHash(gnuHash_, hashRoom);
        if (!layout.fits) {
            damaged_ = true;
        } else {
            const auto* table = reinterpret_cast<const unsigned char*>(gnuHash_);
            gnuBuckets_ = reinterpret_cast<const std::uint32_t*>(table + layout.bucketsAt);
            gnuChain_ = reinterpret_cast<const std::uint32_t*>(table + layout.chainAt);
            // The chain's entries that fit its segment, and the symbols the table holds.
            gnuIndexEnd_ = static_cast<std::size_t>(
                std::min<std::uint64_t>(gnuHash_[1] + layout.chainEntries, symbolCount_));
        }
    }
    if (sysvHash_ != nullptr) {
        const std::size_t hashRoom = room(sysvHash_);
        if (hashRoom < 2 * sizeof(std::uint32_t) ||
            !SysvHashFits(sysvHash_[0], sysvHash_[1], hashRoom, symbolCount_))
            damaged_ = true;
    }
    if (damaged_) {
        gnuHash_ = nullptr;
        sysvHash_ = nullptr;
    }
}

ModuleSymbols::Outcome ModuleSymbols::Find(const EntryPointName& name, void*& address) const {
    address = nullptr;
    if (gnuHash_ != nullptr)
        return FindGnu(name, address);
    if (sysvHash_ != nullptr)
        return FindSysv(name, address);
    return damaged_ ? Outcome::kNotDefined : Outcome::kUnknown;
}

// A symbol of the name as the loader takes it (elf_tables.h): kNotDefined when it is not one
// the module exports, so the search goes on; kUnknown for what only the loader resolves.
ModuleSymbols::Outcome ModuleSymbols::Take(const ElfW(Sym) & symbol, std::uint32_t index,
                                           void*& address) const {
    const ElfW(Half)* version = nullptr;
    if (versions_ != nullptr) {
        if (index >= versionCount_)
            return Outcome::kNotDefined;
        version = versions_ + index;
    }
    switch (UseOfSymbol(symbol, version)) {
    case SymbolUse::kAddress:
        address = reinterpret_cast<void*>(base_ + symbol.st_value);
        return Outcome::kFound;
    case SymbolUse::kAbsolute:
        address = reinterpret_cast<void*>(symbol.st_value);
        return Outcome::kFound;
    case SymbolUse::kResolvedAtRun:
        return Outcome::kUnknown;
    case SymbolUse::kThreadLocal:
    case SymbolUse::kNone:
        break;
    }
    return Outcome::kNotDefined;
}

ModuleSymbols::Outcome ModuleSymbols::FindGnu(const EntryPointName& name, void*& address) const {
    const std::uint32_t bucketCount = gnuHash_[0];
    const std::uint32_t symbolOffset = gnuHash_[1];
    // The Bloom filter is left unread: it would answer only for names the module does not
    // define, which the bucket's chain answers as well, and entry points are mostly there.
    const std::uint32_t hash = name.gnuHash;
    std::uint32_t index = gnuBuckets_[hash % bucketCount];
    if (index < symbolOffset)
        return Outcome::kNotDefined;
    for (;; ++index) {
        if (index >= gnuIndexEnd_)
            return Outcome::kNotDefined;
        const std::uint32_t chainHash = gnuChain_[index - symbolOffset];
        if ((chainHash | 1) == (hash | 1) &&
            NameIs(strings_, stringsSize_, symbols_[index].st_name, name.name)) {
            const Outcome outcome = Take(symbols_[index], index, address);
            if (outcome != Outcome::kNotDefined)
                return outcome;
        }
        if ((chainHash & 1) != 0)
            return Outcome::kNotDefined;
    }
}

ModuleSymbols::Outcome ModuleSymbols::FindSysv(const EntryPointName& name, void*& address) const {
    const std::uint32_t bucketCount = sysvHash_[0];
    const std::uint32_t chainCount = sysvHash_[1];
    if (bucketCount == 0)
        return Outcome::kNotDefined;
    const std::uint32_t* buckets = sysvHash_ + 2;
    const std::uint32_t* chain = buckets + bucketCount;
    // A sound chain visits each symbol once at most: a walk longer than the chain is a loop
    // in a damaged table, and the name is missing.
    std::uint32_t index = buckets[name.sysvHash % bucketCount];
    for (std::uint32_t steps = 0; index != STN_UNDEF && index < chainCount && steps < chainCount;
         index = chain[index], ++steps) {
        if (!NameIs(strings_, stringsSize_, symbols_[index].st_name, name.name))
            continue;
        const Outcome outcome = Take(symbols_[index], index, address);
        if (outcome != Outcome::kNotDefined)
            return outcome;
    }
    return Outcome::kNotDefined;
}

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
