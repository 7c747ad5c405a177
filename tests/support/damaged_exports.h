// Copies of a real module file whose export table is damaged while everything the loader
// checks stays whole: a name count past its table, the name table or a name outside the
// file's data, a name without its terminating NUL; for ELF also a string table that runs past
// its segment and a hash chain that loops. Read field by field, ELF and PE alike.
#pragma once

#include <string>

namespace rovikif_test {

enum class ExportDamage {
    kNameCountPastTheTable, // PE NumberOfNames; ELF the GNU hash table's bucket count
    kNameTableOutside,      // PE AddressOfNames; ELF DT_STRTAB
    kNameOutside,           // PE the first name's address; ELF the first export's st_name
    kNameWithoutEnd,        // PE the last name's section ends before its NUL; ELF DT_STRSZ
    // ELF only:
    kStringsOneBytePastTheSegment, // DT_STRSZ one byte past the string table's segment
    kStringsFarPastTheSegment,     // DT_STRSZ about 2^49
    kChainLoop, // the SysV hash chain of CreateSystem loops before it: an entry points at
                // itself (a module with a SysV table only)
    // PE only:
    kNamesOutOfOrder, // PE two name pointers swapped: a binary search misses CreateSystem
};

// Writes the damaged copy of `source` to `target`; false when the module's layout is not
// one the damage applies to.
bool WriteModuleWithDamagedExports(const std::string& source, ExportDamage damage,
                                   const std::string& target);

} // namespace rovikif_test
