// A debugger host for the tracing tests: performs the actions of its command line in
// order, each process being one run of the once-per-process trace set-up.
//   --report FILE      where the answers go (first)
//   --set NAME=VALUE   --unset NAME      change this process's environment
//   --set-from-file NAME=FILE            set NAME to the file's contents (any characters)
//   --create PATH      CreateSystem(1, PATH)      --release      ReleaseSystem(1)
//   --update-map ID    UpdateOnMemoryMapChange(ID)
//   --mkdir PATH       create a directory (and its parents)    --remove PATH  remove a file
//   --env NAME         report the variable's value              --pid          report the id
#include "rovikif/rovikif.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform = VEKO_KALM::platform;

namespace {

std::string reportPath;

void Report(const std::string& line) {
    std::ofstream out(reportPath, std::ios::app | std::ios::binary);
    out << line << '\n';
}

std::string Variable(const std::string& name) {
    std::vector<char> value(32768);
    const std::uint32_t length = platform::GetEnvironmentValue(
        name.c_str(), value.data(), static_cast<std::uint32_t>(value.size()));
    return length < value.size() ? std::string(value.data(), length) : std::string();
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string action = argv[i];
        char* errorText = nullptr;
        if (action == "--release") {
            Report("release " + std::to_string(ReleaseSystem(1, &errorText)));
            continue;
        }
        if (action == "--pid") {
            Report("pid " + std::to_string(platform::CurrentProcessId()));
            continue;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "trace_host: %s needs a value\n", action.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (action == "--report") {
            reportPath = value;
        } else if (action == "--set") {
            const std::string::size_type equals = value.find('=');
            platform::SetEnvironmentValue(value.substr(0, equals).c_str(),
                                          value.substr(equals + 1).c_str());
        } else if (action == "--set-from-file") {
            const std::string::size_type equals = value.find('=');
            std::ifstream in(value.substr(equals + 1), std::ios::binary);
            const std::string contents((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            platform::SetEnvironmentValue(value.substr(0, equals).c_str(), contents.c_str());
        } else if (action == "--unset") {
            platform::RemoveEnvironmentValue(value.c_str());
        } else if (action == "--create") {
            Report("create " +
                   std::to_string(CreateSystem(1, value, nullptr, nullptr, &errorText)));
        } else if (action == "--update-map") {
            Report("update-map " +
                   std::to_string(UpdateOnMemoryMapChange(std::stoi(value), &errorText)));
        } else if (action == "--mkdir") {
            std::filesystem::create_directories(value);
        } else if (action == "--remove") {
            std::filesystem::remove(value);
        } else if (action == "--env") {
            Report("env " + value + "=" + Variable(value));
        } else {
            std::fprintf(stderr, "trace_host: unknown action %s\n", action.c_str());
            return 2;
        }
    }
    return 0;
}
