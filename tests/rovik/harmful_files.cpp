// Writes the module files that `rovik check` must diagnose into the directory given: a
// module cut short, a directory and a FIFO (POSIX) in a module's place, a copy of the
// library, modules whose export tables are damaged (each damage that applies to the target's
// module format), a module whose dependency is missing, and a whole module padded to over
// 2 GiB (a sparse tail). Each is named "<kind>.dll" as a host names it (the file "<kind>.so"
// on POSIX).
#include "damaged_exports.h"
#include "damaged_module.h"
#include "test_support.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Whether this target's modules are PE images, whose loader finds a name by binary search,
// or ELF ones, with string and symbol hash tables the loader maps unread.
#ifdef _WIN32
constexpr bool kPe = true;
#else
constexpr bool kPe = false;
#endif
constexpr bool kElf = !kPe;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: harmful_files DIRECTORY\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const std::string directory = argv[1];
    fs::remove_all(directory);
    fs::create_directories(directory);
    const auto file = [&](const char* name) {
        return rovikif_test::NativeFile(directory + rovikif_test::Separator() + name + ".dll");
    };
    const bool written = rovikif_test::WriteDamagedModule(
        rovikif_test::NativeFile(rovikif_test::EntityPath("entity_full")),
        rovikif_test::Damage::kCutInsideTheLastSegment, file("cut_short"));
    fs::create_directory(file("directory"));
    rovikif_test::MakeFifo(file("fifo"));
    fs::copy_file(rovikif_test::LibraryPath(), file("library_copy"));

    const std::string module = rovikif_test::NativeFile(rovikif_test::EntityPath("entity_full"));
    bool damaged = true;
    using rovikif_test::ExportDamage;
    // The SysV chain's loop needs a module with a SysV table only.
    const std::string sysv =
        kElf ? rovikif_test::NativeFile(rovikif_test::EntityPath("entity_sysv_hash")) : module;
    struct Damaged {
        const char* name;
        const std::string& source;
        ExportDamage damage;
        bool applies; // to this target's module format
    };
    const Damaged damages[] = {
        {"exports_name_count_past_the_table", module, ExportDamage::kNameCountPastTheTable, true},
        {"exports_name_table_outside", module, ExportDamage::kNameTableOutside, true},
        {"exports_name_outside", module, ExportDamage::kNameOutside, true},
        {"exports_name_without_end", module, ExportDamage::kNameWithoutEnd, true},
        {"exports_names_out_of_order", module, ExportDamage::kNamesOutOfOrder, kPe},
        {"exports_strings_one_byte_past", module, ExportDamage::kStringsOneBytePastTheSegment,
         kElf},
        {"exports_strings_far_past", module, ExportDamage::kStringsFarPastTheSegment, kElf},
        {"exports_chain_loop", sysv, ExportDamage::kChainLoop, kElf},
    };
    for (const Damaged& each : damages) {
        if (each.applies)
            damaged = rovikif_test::WriteModuleWithDamagedExports(each.source, each.damage,
                                                                  file(each.name)) &&
                      damaged;
    }

    // A module whose dependency is not beside it, nor anywhere the loader looks.
    const std::string needing = rovikif_test::EntityPath("entity_needs_dependency");
    fs::copy_file(rovikif_test::NativeFile(needing), file("dependency_missing"));

    // Only the headers and the tables need reading: the tail is a hole in the file.
    fs::copy_file(module, file("padded"));
    fs::resize_file(file("padded"), fs::file_size(module) + (std::uintmax_t{2} << 30) + 1);
    return written && damaged ? 0 : 1;
}
