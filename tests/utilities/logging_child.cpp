// A child process for the logging tests, for what needs a fresh process or its own
// standard streams.
//   logging_child invalid-time            formats before any time snapshot exists
#include "uTime.h"

#include <cstdio>
#include <cstring>

namespace {

int FormatBeforeSnapshot() {
    char wide[64];
    char narrow[5];
    const char* w = VEKO_KALM::uTime::Format(wide, sizeof wide, "%H:%M:%S:%s | ");
    const char* n = VEKO_KALM::uTime::Format(narrow, sizeof narrow, "%H:%M:%S:%s | ");
    std::printf("[%s][%s]", w == nullptr ? "null" : w, n == nullptr ? "null" : n);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "invalid-time") == 0)
        return FormatBeforeSnapshot();
    std::fprintf(stderr, "usage: logging_child invalid-time\n");
    return 1;
}
