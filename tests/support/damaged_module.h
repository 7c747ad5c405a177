// Damaged copies of a real module file, as an interrupted copy or a bad disk leaves them:
// cut short at a chosen place, or with a header field pointing past the end. Reads the
// module's own layout (ELF or PE), so the same cases apply to both targets' modules.
#pragma once

#include <optional>
#include <string>

namespace rovikif_test {

enum class Damage {
    kCutInsideTheHeader,         // the ELF header; the PE file header
    kCutInsideTheSegmentTable,   // the ELF program headers; the PE section table
    kCutInsideTheFirstSegment,   // the first loadable segment; the first section's raw data
    kCutInsideTheLastSegment,    // the last loadable segment; the last section's raw data
    kCutInsideTheDynamicSegment, // ELF only
    kTableOffsetPastTheEnd,      // e_phoff; e_lfanew
    kSegmentOffsetPastTheEnd,    // the first loadable segment's p_offset; the last section's
                                 // PointerToRawData
    kCutInTheUnmappedTail,       // after every loaded byte: the module still loads
};

const char* DamageName(Damage damage);

// Writes the damaged copy of the module file `source` to `target`; false when the damage
// does not apply to the module's format (no dynamic segment in a PE file, no unmapped tail).
bool WriteDamagedModule(const std::string& source, Damage damage, const std::string& target);

} // namespace rovikif_test
