// A debugger host for the tracing tests: performs the actions of its command line in
// order, each process being one run of the once-per-process trace set-up.
//   --report FILE      where the answers go (first)
//   --set NAME=VALUE   --unset NAME      change this process's environment
//   --set-from-file NAME=FILE            set NAME to the file's contents (any characters)
//   --create PATH      CreateSystem(1, PATH)      --release      ReleaseSystem(1)
//   --create-from NAME CreateSystem(1, the variable's value)
//   --create-from-path PATH                       CreateSystemFromPath(1, PATH)
//   --create-from-null CreateSystemFromPath(1, null)
//   --update-map ID    UpdateOnMemoryMapChange(ID)
//   --update-map-times N   UpdateOnMemoryMapChange(1) N times; reports how many answered 0
//   --reset            ResetSystem(1)
//   --mkdir PATH       create a directory (and its parents)    --remove PATH  remove a file
//   --env NAME         report the variable's value              --pid          report the id
//   --hold VARIANT     hold a test entity module, which the actions below set up:
//   --store-text ENTRY    the entry point stores an error text
//   --throw ENTRY         the entry point raises std::runtime_error("entity broke in ENTRY")
//   --throw-other ENTRY   the entry point raises an exception of no standard type
//   --enter-long-directory BASE   work in a directory below BASE whose path is longer than
//                      259 characters; reports "long-directory entered" or "refused"
//   --enter-removed-directory DIR   work in DIR, then remove it; reports
//                      "removed-directory entered" or "refused" (where the system keeps it)
//   --limit-file-size BYTES   no file of this process grows beyond BYTES, as on a disk
//                      that is full; reports "file-size limited" or "refused"
#include "rovikif/rovikif.h"

#include "entity_module.h"
#include "long_directory.h"
#include "platform/environment.h"
#include "platform/processes.h"
#include "test_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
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
    std::unique_ptr<rovikif_test::EntityModule> entity;
    std::unique_ptr<rovikif_test::LongWorkingDirectory> longDirectory;
    for (int i = 1; i < argc; ++i) {
        const std::string action = argv[i];
        char* errorText = nullptr;
        if (action == "--release") {
            Report("release " + std::to_string(ReleaseSystem(1, &errorText)));
            continue;
        }
        if (action == "--reset") {
            Report("reset " + std::to_string(ResetSystem(1, &errorText)));
            continue;
        }
        if (action == "--create-from-null") {
            Report("create " +
                   std::to_string(CreateSystemFromPath(1, nullptr, nullptr, nullptr, &errorText)));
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
        } else if (action == "--create-from") {
            Report("create " +
                   std::to_string(CreateSystem(1, Variable(value), nullptr, nullptr, &errorText)));
        } else if (action == "--create-from-path") {
            Report("create " + std::to_string(CreateSystemFromPath(1, value.c_str(), nullptr,
                                                                   nullptr, &errorText)));
        } else if (action == "--update-map") {
            Report("update-map " +
                   std::to_string(UpdateOnMemoryMapChange(std::stoi(value), &errorText)));
        } else if (action == "--update-map-times") {
            int zeros = 0;
            for (int n = std::stoi(value); n > 0; --n)
                zeros += UpdateOnMemoryMapChange(1, &errorText) == 0 ? 1 : 0;
            Report("update-map-times " + std::to_string(zeros));
        } else if (action == "--enter-removed-directory") {
            std::error_code error;
            std::filesystem::create_directories(value, error);
            std::filesystem::current_path(value, error);
            const bool removed = !error && std::filesystem::remove(value, error) && !error;
            Report(std::string("removed-directory ") + (removed ? "entered" : "refused"));
        } else if (action == "--limit-file-size") {
            Report(std::string("file-size ") +
                   (rovikif_test::LimitFileSize(std::stoull(value)) ? "limited" : "refused"));
        } else if (action == "--hold") {
            entity = std::make_unique<rovikif_test::EntityModule>(value);
        } else if (action == "--store-text") {
            entity->SetErrorText(value.c_str(), "entity refuses");
        } else if (action == "--throw") {
            entity->SetThrow(value.c_str(), kTestEntityThrowsStandard,
                             ("entity broke in " + value).c_str());
        } else if (action == "--throw-other") {
            entity->SetThrow(value.c_str(), kTestEntityThrowsOther);
        } else if (action == "--enter-long-directory") {
            longDirectory = std::make_unique<rovikif_test::LongWorkingDirectory>(value);
            Report(std::string("long-directory ") +
                   (longDirectory->Entered() ? "entered" : "refused"));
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
