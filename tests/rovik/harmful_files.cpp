// Writes the module files that `rovik check` must diagnose into the directory given:
// a module cut short, a directory and a FIFO (POSIX) in a module's place, and a copy of
// the library. Each is named "<kind>.dll" as a host names it (the file "<kind>.so" on POSIX).
#include "damaged_module.h"
#include "test_support.h"

#include <cstdio>
#include <filesystem>
#include <string>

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
    return written ? 0 : 1;
}
