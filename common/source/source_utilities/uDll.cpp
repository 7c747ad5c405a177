#include "uDll.h"

#include "TraceControl.h"
#include "platform/platform.h"
#include "source_utilities_error.h"

#include <cstdio>
#include <cstring>

namespace VEKO_KALM {

namespace {

constexpr int kNoLoadMode = -1;
constexpr int kWorkingDirectorySize = 260;
constexpr std::uint32_t kEnvironmentValueSize = 32768;
constexpr const char kPlatformExtension[] = ".dll";

// Deletes every ".dll", resuming the search four characters after where each deleted
// occurrence began, so that "m.dll.dll" keeps its second ".dll".
void RemovePlatformExtension(std::string& name) {
    const std::string::size_type length = std::strlen(kPlatformExtension);
    std::string::size_type position = 0;
    while ((position = name.find(kPlatformExtension, position)) != std::string::npos) {
        name.erase(position, length);
        position += length;
    }
}

// PATH for the trace: a value that does not fit the buffer reads as empty.
std::string ReadSearchPath() {
    std::string value(kEnvironmentValueSize, '\0');
    const std::uint32_t length =
        platform::GetEnvironmentValue("PATH", &value[0], kEnvironmentValueSize);
    value.resize(length < kEnvironmentValueSize ? length : 0);
    return value;
}

} // namespace

uDll::uDll(const char* moduleName, int loadMode)
    : moduleName_(moduleName != nullptr ? moduleName : ""),
      loadMode_(loadMode == kNoLoadMode ? 0 : loadMode) {}

uDll::~uDll() {
    if (moduleHandle_ != nullptr) {
        errorText_.clear();
        platform::UnloadModule(moduleHandle_);
        moduleHandle_ = nullptr;
    }
}

bool uDll::FindAndLoad(const char* path, int loadMode) {
    TraceAtLevel(kTraceLevelFunctionEntry, kTraceFunction, kTraceNoTime, "%s #%d  %s(...)\n",
                 "..\\..\\..\\..\\common\\source\\source_utilities\\uDll", 191,
                 "VEKO_KALM::uDll::FindAndLoad");
    if (path == nullptr)
        return false;
    if (moduleHandle_ != nullptr)
        return true;

    char workingDirectory[kWorkingDirectorySize];
    if (platform::GetWorkingDirectoryPath(workingDirectory, sizeof workingDirectory) == nullptr)
        throw source_utilities_error("failed to get current working directory");

    TraceAtLevel(kTraceLevelLines, kTraceMessage, kTraceTimeOfDay,
                 "uDll:  request to load \"%s\" in mode %d", path, loadMode);
    std::string platformName;
    GetPlatformName(platformName, path);
    TraceAtLevel(kTraceLevelLines, kTraceMessage, kTraceTimeOfDay,
                 "uDll:  GetPlatformName returned \"%s\"", platformName.c_str());
    TraceAtLevel(kTraceLevelLines, kTraceMessage, kTraceTimeOfDay,
                 "uDll:  Working Directory is: \"%s\"", workingDirectory);
    const std::string searchPath = ReadSearchPath();
    TraceAtLevel(kTraceLevelLines, kTraceMessage, kTraceTimeOfDay, "uDll:  PATH=%s",
                 searchPath.c_str());

    RemovePlatformExtension(platformName);
    moduleName_ = platformName;
    if (loadMode != kNoLoadMode)
        loadMode_ = loadMode;
    if (moduleName_.empty())
        return false;
    return Load(moduleName_.c_str(), loadMode_);
}

const char* uDll::GetPlatformName(std::string& output, const char* moduleName) {
    if (moduleName != nullptr) {
        const bool named = std::strstr(moduleName, kPlatformExtension) != nullptr &&
                           std::strcmp(moduleName, kPlatformExtension) != 0;
        output += moduleName;
        if (!named)
            output += kPlatformExtension;
    }
    return output.c_str();
}

bool uDll::Load(const char* moduleName, int loadMode) {
    if (loadMode == kNoLoadMode)
        loadMode_ = 0;
    errorText_.clear();
    moduleHandle_ = platform::LoadModule(moduleName);
    if (moduleHandle_ != nullptr)
        return true;
    errorText_ = std::string("failed to load ") + moduleName + " with error code " +
                 std::to_string(platform::LastErrorCode());
    TraceAtLevel(kTraceLevelLines, kTraceMessage, kTraceTimeOfDay, "uDll: %s", errorText_.c_str());
    return false;
}

void* uDll::GetFunction(const char* entryPointName) {
    if (moduleHandle_ == nullptr)
        return nullptr;
    errorText_.clear();
    void* address = platform::FindEntryPoint(moduleHandle_, entryPointName);
    if (address == nullptr)
        FormatErrorCode(platform::LastErrorCode(), errorText_, false, "GetLastError() returned %d");
    return address;
}

bool uDll::Unload() {
    if (moduleHandle_ == nullptr)
        return false;
    errorText_.clear();
    platform::UnloadModule(moduleHandle_);
    moduleHandle_ = nullptr;
    return true;
}

const char* FormatErrorCode(std::uint32_t code, std::string& output, bool append,
                            const char* format) {
    char buffer[1024];
    // The code prints as a signed decimal with "%d".
    std::snprintf(buffer, sizeof buffer, format != nullptr ? format : "%d", static_cast<int>(code));
    if (append)
        output += buffer;
    else
        output = buffer;
    return output.c_str();
}

} // namespace VEKO_KALM
