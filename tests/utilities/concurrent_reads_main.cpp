// The concurrent environment reads, alone and beside writes, as a program of their own, for
// a ThreadSanitizer build.
#include "concurrent_reads.h"

#include <cstdio>

int main() {
    const int failures = rovikif_test::RunConcurrentReads(16, 500) +
                         rovikif_test::RunConcurrentReadsAndWrites(8, 4, 500);
    if (failures != 0)
        std::fprintf(stderr, "%d wrong environment texts\n", failures);
    return failures == 0 ? 0 : 1;
}
