// Runs a program and fails when it reads more bytes than allowed: the count of bytes its
// reads returned, which Linux keeps in /proc/<pid>/io and which is taken as it ends.
//   bytes_read LIMIT PROGRAM [ARGUMENT...]
// Exit status: the program's; 125 when it read more than LIMIT bytes or could not be run or
// measured.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bytes_read LIMIT PROGRAM [ARGUMENT...]\n");
        return 125;
    }
    const unsigned long long limit = std::strtoull(argv[1], nullptr, 10);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return 125;
    if (child == 0) {
        ::execv(argv[2], argv + 2);
        std::perror("bytes_read: exec");
        std::_Exit(125);
    }
    // The ended child stays a zombie, its counts readable, until it is reaped below.
    siginfo_t ended;
    if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0)
        return 125;
    unsigned long long read = 0;
    bool measured = false;
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    for (std::string field; io >> field;) {
        if (field == "rchar:") {
            measured = static_cast<bool>(io >> read);
            break;
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!measured) {
        std::fprintf(stderr, "bytes_read: the bytes read cannot be measured\n");
        return 125;
    }
    if (read > limit) {
        std::fprintf(stderr, "bytes_read: %s read %llu bytes, more than %llu\n", argv[2], read,
                     limit);
        return 125;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
