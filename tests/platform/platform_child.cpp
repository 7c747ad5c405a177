// A child process for the platform-layer tests:
//   platform_child wait <pid file> <release file>
//       writes its process id, waits for the release file
//   platform_child debug-output <text>
//       writes the text to the debugger output
//   platform_child load-module <name> <entry point>
//       loads the module; exit status 0 when it exports the entry point, 1 when it does not,
//       2 when it does not load
//   platform_child search <entry point> <step>...
//       takes the steps in order: NAME=value sets the variable (an empty value removes it),
//       any other step loads that module and frees it; exit status of the last load: 0 when
//       the module exports the entry point, 1 when it does not, otherwise the load's error
//       number (126, 193, ...)
#include "platform/debugger_output.h"
#include "platform/environment.h"
#include "platform/last_error.h"
#include "platform/modules.h"
#include "platform/processes.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

bool Exists(const std::string& path) {
    std::ifstream in(path);
    return in.good();
}

int WaitForRelease(const std::string& pidFile, const std::string& releaseFile) {
    const std::string partial = pidFile + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << VEKO_KALM::platform::CurrentProcessId();
    }
    std::rename(partial.c_str(), pidFile.c_str());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Exists(releaseFile)) {
        if (std::chrono::steady_clock::now() > deadline)
            return 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

int LoadModule(const char* name, const char* entryPoint) {
    namespace platform = VEKO_KALM::platform;
    platform::ModuleHandle module = platform::LoadModule(name);
    if (module == nullptr) {
        std::printf("load failed with error %u\n",
                    static_cast<unsigned>(platform::LastErrorCode()));
        return 2;
    }
    const bool found = platform::FindEntryPoint(module, entryPoint) != nullptr;
    platform::UnloadModule(module);
    return found ? 0 : 1;
}

// The outcome of one load as the search command's exit status gives it.
int LoadOutcome(const char* name, const char* entryPoint) {
    namespace platform = VEKO_KALM::platform;
    platform::ModuleHandle module = platform::LoadModule(name);
    if (module == nullptr)
        return static_cast<int>(platform::LastErrorCode());
    const bool found = platform::FindEntryPoint(module, entryPoint) != nullptr;
    platform::UnloadModule(module);
    return found ? 0 : 1;
}

int Search(const char* entryPoint, int count, char** steps) {
    namespace platform = VEKO_KALM::platform;
    int outcome = 2;
    for (int i = 0; i < count; ++i) {
        const std::string step = steps[i];
        const std::string::size_type equals = step.find('=');
        if (equals == std::string::npos) {
            outcome = LoadOutcome(steps[i], entryPoint);
            continue;
        }
        const std::string variable = step.substr(0, equals);
        const std::string value = step.substr(equals + 1);
        if (value.empty())
            platform::RemoveEnvironmentValue(variable.c_str());
        else
            platform::SetEnvironmentValue(variable.c_str(), value.c_str());
    }
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "wait") == 0)
        return WaitForRelease(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "debug-output") == 0) {
        VEKO_KALM::platform::WriteDebuggerOutput(argv[2]);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "load-module") == 0)
        return LoadModule(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "search") == 0)
        return Search(argv[2], argc - 3, argv + 3);
    std::fprintf(stderr, "usage: platform_child wait <pid file> <release file> | debug-output "
                         "<text> | load-module <name> <entry point> | search <entry point> "
                         "<step>...\n");
    return 1;
}
