// The look-up of a loaded module's own exports in its dynamic symbol table, through its GNU
// or SysV hash table: what GetProcAddress does on Windows, without the loader's lock that
// dlsym takes, and by construction only among the module's own symbols.
#pragma once

#include <link.h>

#include <cstdint>

namespace VEKO_KALM {
namespace platform {
namespace posix {

class ModuleSymbols {
  public:
    // Reads the tables from the loaded object's dynamic section; empty when it has none.
    explicit ModuleSymbols(const link_map* map);
    ModuleSymbols() = default;

    enum class Outcome { kFound, kNotDefined, kUnknown };

    // The address of the symbol the module defines under the name (a function or an object
    // of default visibility, its default version), kNotDefined when it defines none, and
    // kUnknown when the tables cannot tell: there are none, or the symbol is resolved at run
    // time (an indirect function) or is thread-local.
    Outcome Find(const char* name, void*& address) const;

  private:
    Outcome FindGnu(const char* name, void*& address) const;
    Outcome FindSysv(const char* name, void*& address) const;
    Outcome Take(const ElfW(Sym) & symbol, std::uint32_t index, void*& address) const;

    ElfW(Addr) base_ = 0;
    const ElfW(Sym) * symbols_ = nullptr;
    const char* strings_ = nullptr;
    ElfW(Xword) stringsSize_ = 0;
    const std::uint32_t* gnuHash_ = nullptr;
    const std::uint32_t* sysvHash_ = nullptr;
    const ElfW(Half) * versions_ = nullptr;
};

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM
