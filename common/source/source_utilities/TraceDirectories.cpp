// The trace directories under the user's profile and the creation of a directory path.
#include "TraceDirectories.h"

#include "Environment.h"
#include "platform/files.h"
#include "source_utilities_error.h"
#include "uString.h"

namespace VEKO_KALM {

namespace {

const char* GetTraceSubdirectory(std::string& output, const char* name) {
    GetTraceRootPath(output);
    AppendPathComponent(output, name);
    CreateDirectoryPath(output.c_str());
    return output.c_str();
}

} // namespace

const char* GetTraceRootPath(std::string& output) {
    const std::string profile = ReadEnvironmentVariable("USERPROFILE");
    if (profile.empty())
        throw source_utilities_error("failed to read environment variable \"USERPROFILE\"");
    output = profile;
    AppendPathComponent(output, ".VEKO-trace");
    return output.c_str();
}

const char* GetTraceLogDirectory(std::string& output) {
    GetTraceRootPath(output);
    CreateDirectoryPath(output.c_str());
    return output.c_str();
}

const char* GetTraceDataDirectory(std::string& output) {
    return GetTraceSubdirectory(output, "data");
}

const char* GetTraceSettingsDirectory(std::string& output) {
    return GetTraceSubdirectory(output, "settings");
}

void AppendPathComponent(std::string& path, const char* component) {
    if (component == nullptr)
        throw source_utilities_error("failed to append a null path component");
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    path += component;
    NormalizePath(path);
}

void NormalizePath(std::string& path) {
    ReplaceAll(path, "/", "\\");
    // One pass can leave doubled backslashes behind (a run of four becomes three): repeat
    // until a pass changes nothing.
    std::string before;
    do {
        before = path;
        ReplaceAll(path, "\\\\", "\\");
    } while (path != before);
}

int CreateDirectoryPath(const char* path) {
    if (path == nullptr)
        return -1;
    std::string rest = path;
    std::string component;
    std::string prefix;
    int result = 0;
    while (SplitFirst(rest.c_str(), component, rest, "\\") != 0) {
        prefix += component;
        prefix += '\\';
        // A drive designator names no directory to create.
        if (!component.empty() && component.back() == ':')
            continue;
        // The outcome of each level is ignored: an existing or refused level does not stop
        // the walk, and only the last attempt is reported.
        result = platform::MakeDirectory(prefix.c_str());
    }
    return result;
}

} // namespace VEKO_KALM
