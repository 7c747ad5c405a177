// The damages of damaged_exports.h, at the offsets the ELF and PE formats fix, so that the
// fixture builds on both targets without either system's headers.
#include "damaged_exports.h"

#include "module_file_fields.h"
#include "platform/modules.h"
#include "test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace rovikif_test {

namespace {

// ---- ELF64 ----------------------------------------------------------------------------------

constexpr std::uint64_t kDtHash = 4, kDtStrtab = 5, kDtSymtab = 6, kDtStrsz = 10,
                        kDtGnuHash = 0x6ffffef5;

struct ElfSegment {
    std::uint64_t offset, address, size;
};

constexpr std::uint64_t kElfSymbolSize = 24;

struct Elf {
    std::vector<ElfSegment> loads;
    std::uint64_t dynamic = 0, dynamicSize = 0;

    std::optional<std::uint64_t> Offset(std::uint64_t address) const {
        for (const ElfSegment& s : loads) {
            if (address >= s.address && address - s.address < s.size)
                return s.offset + (address - s.address);
        }
        return std::nullopt;
    }
    // The bytes from the address to the end of the segment that holds it.
    std::uint64_t Room(std::uint64_t address) const {
        for (const ElfSegment& s : loads) {
            if (address >= s.address && address - s.address < s.size)
                return s.size - (address - s.address);
        }
        return 0;
    }
    // The file offset of the dynamic entry with the tag's value.
    std::optional<std::uint64_t> Entry(const std::string& file, std::uint64_t tag) const {
        for (std::uint64_t at = dynamic; at + 16 <= dynamic + dynamicSize; at += 16) {
            if (ReadFileField(file, at, 8) == tag)
                return at + 8;
        }
        return std::nullopt;
    }
};

Elf ElfLayout(const std::string& file) {
    Elf elf;
    const std::uint64_t table = ReadFileField(file, 0x20, 8);
    const std::uint64_t entrySize = ReadFileField(file, 0x36, 2);
    const std::uint64_t count = ReadFileField(file, 0x38, 2);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = table + i * entrySize;
        const std::uint64_t type = ReadFileField(file, entry, 4);
        if (type == 1) // PT_LOAD
            elf.loads.push_back({ReadFileField(file, entry + 8, 8),
                                 ReadFileField(file, entry + 16, 8),
                                 ReadFileField(file, entry + 32, 8)});
        else if (type == 2) { // PT_DYNAMIC
            elf.dynamic = ReadFileField(file, entry + 8, 8);
            elf.dynamicSize = ReadFileField(file, entry + 32, 8);
        }
    }
    return elf;
}

// The file offsets of the defined global symbols' st_name fields, in table order (the table
// runs up to the string table, as the linker lays them out).
std::vector<std::uint64_t> ElfExportNames(const std::string& file, const Elf& elf) {
    std::vector<std::uint64_t> names;
    const auto symbols = elf.Entry(file, kDtSymtab);
    const auto strings = elf.Entry(file, kDtStrtab);
    if (!symbols || !strings)
        return names;
    const auto begin = elf.Offset(ReadFileField(file, *symbols, 8));
    const auto end = elf.Offset(ReadFileField(file, *strings, 8));
    if (!begin || !end || *end <= *begin)
        return names;
    for (std::uint64_t at = *begin + kElfSymbolSize; at + kElfSymbolSize <= *end;
         at += kElfSymbolSize) {
        const std::uint64_t binding = ReadFileField(file, at + 4, 1) >> 4;
        if (ReadFileField(file, at, 4) != 0 && ReadFileField(file, at + 6, 2) != 0 &&
            binding == 1) // STB_GLOBAL
            names.push_back(at);
    }
    return names;
}

// Makes the SysV hash chain that holds the named symbol loop before it: the entry ahead of it
// points at itself (or, when the symbol heads its chain, the bucket is pointed at another
// symbol whose entry points at itself), so that a walk of the chain never reaches the symbol
// and, unbounded, goes round for ever. Only for a module without a GNU hash table, which
// look-ups would read instead.
bool LoopTheChainBefore(std::string& file, const Elf& elf, const std::string& name) {
    const auto hash = elf.Entry(file, kDtHash);
    const auto symbols = elf.Entry(file, kDtSymtab);
    const auto strings = elf.Entry(file, kDtStrtab);
    if (!hash || !symbols || !strings || elf.Entry(file, kDtGnuHash))
        return false;
    const auto table = elf.Offset(ReadFileField(file, *hash, 8));
    const auto symbolTable = elf.Offset(ReadFileField(file, *symbols, 8));
    const auto stringTable = elf.Offset(ReadFileField(file, *strings, 8));
    if (!table || !symbolTable || !stringTable)
        return false;
    const std::uint64_t buckets = ReadFileField(file, *table, 4);
    const std::uint64_t chains = ReadFileField(file, *table + 4, 4);
    if (buckets == 0 || chains < 3)
        return false;
    const std::uint64_t bucket =
        *table + 8 + (VEKO_KALM::platform::SysvNameHash(name.c_str()) % buckets) * 4;
    const std::uint64_t chain = *table + 8 + buckets * 4;
    const auto named = [&](std::uint64_t index) {
        const std::uint64_t at =
            *stringTable + ReadFileField(file, *symbolTable + index * kElfSymbolSize, 4);
        return at < file.size() &&
               file.compare(at, name.size() + 1, name.c_str(), name.size() + 1) == 0;
    };
    // The loader walks the chains itself for an import that the objects it searches first do
    // not define: a weak one may be defined nowhere, and a chain that it hashes to would make
    // the module's own load loop. (A strong import is found in the C library before.)
    constexpr std::uint64_t kWeakBinding = 2;
    for (std::uint64_t index = 1; index < chains; ++index) {
        const std::uint64_t symbol = *symbolTable + index * kElfSymbolSize;
        const std::uint64_t at = *stringTable + ReadFileField(file, symbol, 4);
        if (ReadFileField(file, symbol + 6, 2) == 0 &&
            ReadFileField(file, symbol + 4, 1) >> 4 == kWeakBinding && at < file.size() &&
            VEKO_KALM::platform::SysvNameHash(file.c_str() + at) % buckets ==
                VEKO_KALM::platform::SysvNameHash(name.c_str()) % buckets)
            return false;
    }
    std::uint64_t previous = 0;
    for (std::uint64_t index = ReadFileField(file, bucket, 4), steps = 0;
         index != 0 && index < chains && steps < chains;
         previous = index, index = ReadFileField(file, chain + index * 4, 4), ++steps) {
        if (!named(index))
            continue;
        if (previous == 0) {
            previous = index == 1 ? 2 : 1;
            WriteFileField(file, bucket, 4, previous);
        }
        WriteFileField(file, chain + previous * 4, 4, previous);
        return true;
    }
    return false;
}

bool DamageElf(std::string& file, ExportDamage damage) {
    const Elf elf = ElfLayout(file);
    const std::vector<std::uint64_t> names = ElfExportNames(file, elf);
    if (names.empty())
        return false;
    switch (damage) {
    case ExportDamage::kNameCountPastTheTable: {
        const auto hash = elf.Entry(file, kDtGnuHash);
        const auto table = hash ? elf.Offset(ReadFileField(file, *hash, 8)) : std::nullopt;
        if (!table)
            return false;
        WriteFileField(file, *table, 4, 0x7fffffff); // the bucket count
        return true;
    }
    case ExportDamage::kNameTableOutside: {
        const auto strings = elf.Entry(file, kDtStrtab);
        WriteFileField(file, *strings, 8, 0x7ffffffffff0);
        return true;
    }
    case ExportDamage::kNameOutside:
        WriteFileField(file, names.front(), 4, 0x7fffffff);
        return true;
    case ExportDamage::kNameWithoutEnd: {
        // The string table ends one byte into the name that lies furthest in it.
        const auto size = elf.Entry(file, kDtStrsz);
        std::uint64_t last = 0;
        for (std::uint64_t name : names)
            last = std::max(last, ReadFileField(file, name, 4));
        if (!size)
            return false;
        WriteFileField(file, *size, 8, last + 1);
        return true;
    }
    case ExportDamage::kStringsOneBytePastTheSegment:
    case ExportDamage::kStringsFarPastTheSegment: {
        const auto size = elf.Entry(file, kDtStrsz);
        const auto strings = elf.Entry(file, kDtStrtab);
        if (!size || !strings)
            return false;
        const std::uint64_t room = elf.Room(ReadFileField(file, *strings, 8));
        WriteFileField(file, *size, 8,
                       damage == ExportDamage::kStringsOneBytePastTheSegment
                           ? room + 1
                           : std::uint64_t{1} << 49);
        return room != 0;
    }
    case ExportDamage::kChainLoop:
        return LoopTheChainBefore(file, elf, "CreateSystem");
    case ExportDamage::kNamesOutOfOrder:
        return false; // ELF symbols are found by hash: their order is the linker's own
    }
    return false;
}

// ---- PE32+ ----------------------------------------------------------------------------------

struct PeSection {
    std::uint64_t header, address, size, rawOffset;
};

struct Pe {
    std::vector<PeSection> sections;
    std::uint64_t exportDirectory = 0; // its relative virtual address

    const PeSection* Holding(std::uint64_t address) const {
        for (const PeSection& s : sections) {
            if (address >= s.address && address - s.address < s.size)
                return &s;
        }
        return nullptr;
    }
    std::optional<std::uint64_t> Offset(std::uint64_t address) const {
        const PeSection* s = Holding(address);
        if (s == nullptr)
            return std::nullopt;
        return s->rawOffset + (address - s->address);
    }
};

// The names the name table points to, in its order.
std::vector<std::string> PeNames(const std::string& file, const Pe& pe, std::uint64_t table,
                                 std::uint64_t count) {
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto name = pe.Offset(ReadFileField(file, table + i * 4, 4));
        names.push_back(name && *name < file.size() ? file.c_str() + *name : "");
    }
    return names;
}

// Whether a binary search over the names, as the loader's look-up by name makes it, finds the
// name.
bool BinarySearchFinds(const std::vector<std::string>& names, const std::string& name) {
    std::size_t low = 0, high = names.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int order = std::strcmp(names[middle].c_str(), name.c_str());
        if (order == 0)
            return true;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

// Swaps CreateSystem's name pointer with the one at the far end of the table from it: a binary
// search narrows towards CreateSystem's place, meets a greater (or lesser) name there, and
// never reaches the far end. False unless a binary search found CreateSystem before and
// misses it after.
bool PutNamesOutOfOrder(std::string& file, const Pe& pe, std::uint64_t table, std::uint64_t count) {
    const std::vector<std::string> names = PeNames(file, pe, table, count);
    const auto create = std::find(names.begin(), names.end(), "CreateSystem");
    if (count < 3 || create == names.end() || !BinarySearchFinds(names, "CreateSystem"))
        return false;
    const std::uint64_t at = static_cast<std::uint64_t>(create - names.begin());
    const std::uint64_t farEnd = at < count / 2 ? count - 1 : 0;
    const std::uint64_t pointer = ReadFileField(file, table + at * 4, 4);
    WriteFileField(file, table + at * 4, 4, ReadFileField(file, table + farEnd * 4, 4));
    WriteFileField(file, table + farEnd * 4, 4, pointer);
    return !BinarySearchFinds(PeNames(file, pe, table, count), "CreateSystem");
}

Pe PeLayout(const std::string& file) {
    Pe pe;
    const std::uint64_t fileHeader = ReadFileField(file, 0x3c, 4) + 4;
    const std::uint64_t count = ReadFileField(file, fileHeader + 2, 2);
    const std::uint64_t optional = fileHeader + 20;
    const std::uint64_t table = optional + ReadFileField(file, fileHeader + 16, 2);
    pe.exportDirectory = ReadFileField(file, optional + 112, 4);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = table + i * 40;
        const std::uint64_t virtualSize = ReadFileField(file, entry + 8, 4);
        const std::uint64_t rawSize = ReadFileField(file, entry + 16, 4);
        pe.sections.push_back({entry, ReadFileField(file, entry + 12, 4),
                               virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize),
                               ReadFileField(file, entry + 20, 4)});
    }
    return pe;
}

bool DamagePe(std::string& file, ExportDamage damage) {
    const Pe pe = PeLayout(file);
    const auto directory = pe.Offset(pe.exportDirectory);
    if (pe.exportDirectory == 0 || !directory)
        return false;
    const std::uint64_t count = ReadFileField(file, *directory + 24, 4);
    const auto table = pe.Offset(ReadFileField(file, *directory + 32, 4));
    if (count == 0 || !table)
        return false;
    switch (damage) {
    case ExportDamage::kNameCountPastTheTable:
        WriteFileField(file, *directory + 24, 4, 0x7fffffff);
        return true;
    case ExportDamage::kNameTableOutside:
        WriteFileField(file, *directory + 32, 4, 0xfffffff0);
        return true;
    case ExportDamage::kNameOutside:
        WriteFileField(file, *table, 4, 0xfffffff0);
        return true;
    case ExportDamage::kStringsOneBytePastTheSegment:
    case ExportDamage::kStringsFarPastTheSegment:
    case ExportDamage::kChainLoop:
        return false; // ELF only
    case ExportDamage::kNameWithoutEnd: {
        // The section of the name that lies furthest ends right before that name's NUL.
        std::uint64_t last = 0;
        for (std::uint64_t i = 0; i < count; ++i)
            last = std::max(last, ReadFileField(file, *table + i * 4, 4));
        const PeSection* section = pe.Holding(last);
        const auto name = pe.Offset(last);
        if (section == nullptr || !name)
            return false;
        const std::uint64_t length = std::strlen(file.c_str() + *name);
        WriteFileField(file, section->header + 8, 4,
                       last + length - section->address); // VirtualSize
        return true;
    }
    case ExportDamage::kNamesOutOfOrder:
        return PutNamesOutOfOrder(file, pe, *table, count);
    }
    return false;
}

} // namespace

bool WriteModuleWithDamagedExports(const std::string& source, ExportDamage damage,
                                   const std::string& target) {
    std::string file = ReadFile(source);
    const bool elf = file.compare(0, 4,
                                  "\x7f"
                                  "ELF") == 0;
    const bool damaged =
        elf ? DamageElf(file, damage) : file.compare(0, 2, "MZ") == 0 && DamagePe(file, damage);
    if (damaged)
        WriteFile(target, file);
    return damaged;
}

} // namespace rovikif_test
