// The look-up of a loaded module's own exports in its dynamic symbol table, through its GNU
// or SysV hash table: what GetProcAddress does on Windows, without the loader's lock that
// dlsym takes, and by construction only among the module's own symbols.
#pragma once

#include "../modules.h"

#include <link.h>

#include <cstddef>
#include <cstdint>

namespace VEKO_KALM {
namespace platform {
namespace posix {

class ModuleSymbols {
  public:
    // Reads the tables from the loaded object's dynamic section; empty when it has none.
    // Each table is bounded by the loadable segment (of the program headers given) that holds
    // it: a table that does not fit, or a hash table whose counts run past its segment,
    // leaves the module with no symbol found (a damaged file that the loader mapped anyway
    // must not make a look-up read outside the module).
    ModuleSymbols(const link_map* map, const ElfW(Phdr) * headers, ElfW(Half) headerCount);
    ModuleSymbols() = default;

    enum class Outcome { kFound, kNotDefined, kUnknown };

    // The address of the symbol the module defines under the name, as the loader's look-up by
    // name takes it (elf_tables.h: default or protected visibility, not a hidden version; an
    // absolute symbol's value as it stands), kNotDefined when it defines none, and kUnknown
    // when only the loader can tell: there are no tables, or the symbol is an indirect
    // function or a unique one (whose process-wide copy the loader chose).
    Outcome Find(const EntryPointName& name, void*& address) const;

  private:
    Outcome FindGnu(const EntryPointName& name, void*& address) const;
    Outcome FindSysv(const EntryPointName& name, void*& address) const;
    Outcome Take(const ElfW(Sym) & symbol, std::uint32_t index, void*& address) const;

    ElfW(Addr) base_ = 0;
    // Set when a table is there but does not fit its segment: nothing is found, and dlsym,
    // which would read the same tables unchecked, is never asked.
    bool damaged_ = false;
    const ElfW(Sym) * symbols_ = nullptr;
    std::size_t symbolCount_ = 0; // the entries that fit the table's segment
    const char* strings_ = nullptr;
    ElfW(Xword) stringsSize_ = 0;
    const std::uint32_t* gnuHash_ = nullptr;
    const std::uint32_t* gnuBuckets_ = nullptr;
    const std::uint32_t* gnuChain_ = nullptr;
    std::size_t gnuIndexEnd_ = 0; // past the last symbol index the chain and table hold
    const std::uint32_t* sysvHash_ = nullptr;
    const ElfW(Half) * versions_ = nullptr;
    std::size_t versionCount_ = 0;
};

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
