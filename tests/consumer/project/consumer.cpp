// Creates a system from the entity module named on the command line, reads a counter
// through it and releases it again.
#include <rovikif/rovikif.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer <entity module path>\n");
        return 2;
    }
    char* errorText = nullptr;
    const int created = CreateSystem(1, std::string(argv[1]), nullptr, nullptr, &errorText);
    if (created != 0 || errorText != nullptr) {
        std::fprintf(stderr, "CreateSystem: %d %s\n", created, errorText ? errorText : "");
        return 1;
    }
    const int counter = ReadCounterValue(1, 2, 3, nullptr, &errorText);
    const int released = ReleaseSystem(1, &errorText);
    std::printf("consumer: created %d, counter %d, released %d\n", created, counter, released);
    return counter == 0 && released == 1 ? 0 : 1;
}
