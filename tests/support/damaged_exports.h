// Copies of a real module file whose export table is damaged while everything the loader
// checks stays whole: a name count past its table, the name table or a name outside the
// file's data, a name without its terminating NUL. ELF and PE alike, read field by field.
#pragma once

#include <string>

namespace rovikif_test {

enum class ExportDamage {
    kNameCountPastTheTable, // PE NumberOfNames; ELF the GNU hash table's bucket count
    kNameTableOutside,      // PE AddressOfNames; ELF DT_STRTAB
    kNameOutside,           // PE the first name's address; ELF the first export's st_name
    kNameWithoutEnd,        // PE the last name's section ends before its NUL; ELF DT_STRSZ
    kNamesOutOfOrder,       // PE two name pointers swapped: a binary search misses CreateSystem
};

// Writes the damaged copy of `source` to `target`; false when the module's layout is not
// one the damage applies to.
bool WriteModuleWithDamagedExports(const std::string& source, ExportDamage damage,
                                   const std::string& target);

} // namespace rovikif_test
