// Part of a test entity variant: as the module is loaded, before any entry point is called,
// it appends a line to the file that ROVIKIF_TEST_LOAD_MARK names, so that a test sees
// whether anything loaded the module (and so ran its start-up code) at all.
#include <cstdio>
#include <cstdlib>

namespace {

[[maybe_unused]] const bool marked = [] {
    const char* const path = std::getenv("ROVIKIF_TEST_LOAD_MARK");
    if (path == nullptr || *path == '\0')
        return false;
    std::FILE* const mark = std::fopen(path, "a");
    if (mark == nullptr)
        return false;
    std::fputs("loaded\n", mark);
    std::fclose(mark);
    return true;
}();

} // namespace
