// GNU and SysV hash-table look-ups over a loaded object's dynamic symbol table.
#include "module_symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>

namespace VEKO_KALM {
namespace platform {
namespace posix {

namespace {

// The loader rewrites the dynamic section's addresses to run-time ones on most machines and
// leaves them as offsets where the section is read-only; an offset lies below the load base.
template <typename T> const T* Resolved(ElfW(Addr) base, ElfW(Addr) value) {
    return reinterpret_cast<const T*>(value < base ? base + value : value);
}

std::uint32_t GnuHash(const char* name) {
    std::uint32_t hash = 5381;
    for (auto c = reinterpret_cast<const unsigned char*>(name); *c != '\0'; ++c)
        hash = hash * 33 + *c;
    return hash;
}

std::uint32_t SysvHash(const char* name) {
    std::uint32_t hash = 0;
    for (auto c = reinterpret_cast<const unsigned char*>(name); *c != '\0'; ++c) {
        hash = (hash << 4) + *c;
        const std::uint32_t high = hash & 0xf0000000u;
        if (high != 0)
            hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

constexpr ElfW(Half) kHiddenVersion = 0x8000;
constexpr ElfW(Half) kLocalVersion = 0;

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
    for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB:
            symbols_ = Resolved<ElfW(Sym)>(base_, entry->d_un.d_ptr);
            break;
        case DT_STRTAB:
            strings_ = Resolved<char>(base_, entry->d_un.d_ptr);
            break;
        case DT_STRSZ:
            stringsSize_ = entry->d_un.d_val;
            break;
        case DT_GNU_HASH:
            gnuHash_ = Resolved<std::uint32_t>(base_, entry->d_un.d_ptr);
            break;
        case DT_HASH:
            sysvHash_ = Resolved<std::uint32_t>(base_, entry->d_un.d_ptr);
            break;
        case DT_VERSYM:
            versions_ = Resolved<ElfW(Half)>(base_, entry->d_un.d_ptr);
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
    const std::size_t stringRoom = room(strings_);
    if (symbolCount_ == 0 || stringsSize_ == 0 || stringsSize_ > stringRoom ||
        strings_[stringsSize_ - 1] != '\0')
        damaged_ = true;
    if (versions_ != nullptr) {
        versionCount_ = room(versions_) / sizeof(ElfW(Half));
        damaged_ = damaged_ || versionCount_ == 0;
    }
    if (gnuHash_ != nullptr) {
        // Four words, the Bloom filter's words, the buckets, then the chain to the segment's end.
        const std::size_t hashRoom = room(gnuHash_);
        constexpr std::size_t kHead = 4 * sizeof(std::uint32_t);
        const std::uint64_t tables = hashRoom < kHead
                                         ? 0
                                         : kHead + std::uint64_t{gnuHash_[2]} * sizeof(ElfW(Addr)) +
                                               std::uint64_t{gnuHash_[0]} * sizeof(std::uint32_t);
        if (hashRoom < kHead || tables > hashRoom) {
            damaged_ = true;
        } else {
            gnuBuckets_ = reinterpret_cast<const std::uint32_t*>(
                reinterpret_cast<const ElfW(Addr)*>(gnuHash_ + 4) + gnuHash_[2]);
            gnuChain_ = gnuBuckets_ + gnuHash_[0];
            // The chain's entries that fit its segment, and the symbols the table holds.
            const std::uint64_t chainEnd =
                gnuHash_[1] + (hashRoom - tables) / sizeof(std::uint32_t);
            gnuIndexEnd_ =
                static_cast<std::size_t>(std::min<std::uint64_t>(chainEnd, symbolCount_));
        }
    }
    if (sysvHash_ != nullptr) {
        // Two words, the buckets and the chain, one entry of the chain per symbol.
        const std::size_t hashRoom = room(sysvHash_);
        const std::uint64_t words =
            hashRoom < 2 * sizeof(std::uint32_t)
                ? ~std::uint64_t{0}
                : 2 + std::uint64_t{sysvHash_[0]} + std::uint64_t{sysvHash_[1]};
        if (words > hashRoom / sizeof(std::uint32_t) || sysvHash_[1] > symbolCount_)
            damaged_ = true;
    }
    if (damaged_) {
        gnuHash_ = nullptr;
        sysvHash_ = nullptr;
    }
}

ModuleSymbols::Outcome ModuleSymbols::Find(const char* name, void*& address) const {
    address = nullptr;
    if (gnuHash_ != nullptr)
        return FindGnu(name, address);
    if (sysvHash_ != nullptr)
        return FindSysv(name, address);
    return damaged_ ? Outcome::kNotDefined : Outcome::kUnknown;
}

// A symbol of the name: kNotDefined when it is not one the module exports (undefined, local,
// hidden, or a hidden version), so the search goes on.
ModuleSymbols::Outcome ModuleSymbols::Take(const ElfW(Sym) & symbol, std::uint32_t index,
                                           void*& address) const {
    const unsigned binding = ELF64_ST_BIND(symbol.st_info);
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    if (symbol.st_shndx == SHN_UNDEF ||
        (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) ||
        ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT ||
        (versions_ != nullptr &&
         (index >= versionCount_ || (versions_[index] & kHiddenVersion) != 0 ||
          versions_[index] == kLocalVersion)))
        return Outcome::kNotDefined;
    if (type == STT_GNU_IFUNC || type == STT_TLS)
        return Outcome::kUnknown;
    if (type != STT_FUNC && type != STT_OBJECT && type != STT_NOTYPE)
        return Outcome::kNotDefined;
    address = reinterpret_cast<void*>(base_ + symbol.st_value);
    return Outcome::kFound;
}

ModuleSymbols::Outcome ModuleSymbols::FindGnu(const char* name, void*& address) const {
    const std::uint32_t bucketCount = gnuHash_[0];
    const std::uint32_t symbolOffset = gnuHash_[1];
    const std::uint32_t bloomSize = gnuHash_[2];
    const std::uint32_t bloomShift = gnuHash_[3];
    if (bucketCount == 0 || bloomSize == 0)
        return Outcome::kNotDefined;
    const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(gnuHash_ + 4);

    constexpr std::uint32_t kBits = sizeof(ElfW(Addr)) * 8;
    const std::uint32_t hash = GnuHash(name);
    const ElfW(Addr) word = bloom[(hash / kBits) % bloomSize];
    const ElfW(Addr) mask =
        (ElfW(Addr){1} << (hash % kBits)) | (ElfW(Addr){1} << ((hash >> bloomShift) % kBits));
    if ((word & mask) != mask)
        return Outcome::kNotDefined;
    std::uint32_t index = gnuBuckets_[hash % bucketCount];
    if (index < symbolOffset)
        return Outcome::kNotDefined;
    for (;; ++index) {
        if (index >= gnuIndexEnd_)
            return Outcome::kNotDefined;
        const std::uint32_t chainHash = gnuChain_[index - symbolOffset];
        if ((chainHash | 1) == (hash | 1) &&
            NameIs(strings_, stringsSize_, symbols_[index].st_name, name)) {
            const Outcome outcome = Take(symbols_[index], index, address);
            if (outcome != Outcome::kNotDefined)
                return outcome;
        }
        if ((chainHash & 1) != 0)
            return Outcome::kNotDefined;
    }
}

ModuleSymbols::Outcome ModuleSymbols::FindSysv(const char* name, void*& address) const {
    const std::uint32_t bucketCount = sysvHash_[0];
    const std::uint32_t chainCount = sysvHash_[1];
    if (bucketCount == 0)
        return Outcome::kNotDefined;
    const std::uint32_t* buckets = sysvHash_ + 2;
    const std::uint32_t* chain = buckets + bucketCount;
    for (std::uint32_t index = buckets[SysvHash(name) % bucketCount];
         index != STN_UNDEF && index < chainCount; index = chain[index]) {
        if (!NameIs(strings_, stringsSize_, symbols_[index].st_name, name))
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
