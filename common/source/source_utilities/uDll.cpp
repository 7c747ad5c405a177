// uDll: one dynamic module loaded by name, asked for entry points, freed again.
#include "uDll.h"

#include "Environment.h"
#include "TraceControl.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "platform/modules.h"
#include "source_utilities_error.h"
#include "uString.h"

#include <cstring>

namespace VEKO_KALM {

namespace {

constexpr int kNoLoadMode = -1;
constexpr const char kPlatformExtension[] = ".dll";

// An export of RovikIF that no entity module has: the mark of RovikIF itself, or a copy.
constexpr const char kRovikLibraryExport[] = "CreateSystemFromPath";

// Where the last path component begins: both separators end a component.
std::size_t FileNameStart(const char* path) {
    const char* const backslash = std::strrchr(path, '\\');
    const char* const slash = std::strrchr(path, '/');
    const char* const last = backslash > slash ? backslash : slash;
    return last != nullptr ? static_cast<std::size_t>(last - path) + 1 : 0;
}

// Removes every ".dll" of the text from the position on. Each search resumes four
// characters after where the deleted ".dll" began, so that "m.dll.dll" keeps its second
// ".dll".
void RemoveExtensions(std::string& text, std::size_t position) {
    constexpr std::size_t length = sizeof kPlatformExtension - 1;
    while ((position = text.find(kPlatformExtension, position, length)) != std::string::npos) {
        text.erase(position, length);
        position += length;
    }
}

// The source file and line that FindAndLoad's function-entry record (level 6) names: a fixed
// part of the log's format, the same from every build, and not this file's place in the tree
// nor the line of the call. Moving or editing the file leaves them as they are.
constexpr const char kFindAndLoadRecordSource[] =
    "..\\..\\..\\..\\common\\source\\source_utilities\\uDll";
constexpr int kFindAndLoadRecordLine = 191;

// Whether TraceLine writes at all: the lines' arguments are built only then.
bool TracingLines() {
    return TraceControl::Instance()->level >= kTraceLevelLines;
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
                 kFindAndLoadRecordSource, kFindAndLoadRecordLine, "VEKO_KALM::uDll::FindAndLoad");
    if (path == nullptr)
        return false;
    if (moduleHandle_ != nullptr)
        return true;

    // Raises "failed to get current working directory" before anything has changed.
    std::string workingDirectory;
    GetWorkingDirectory(workingDirectory);

    // The texts from outside with their control characters escaped: each record one line.
    if (TracingLines())
        TraceLine(kTraceMessage, "uDll:  request to load \"%s\" in mode %d",
                  EscapingControls(path).c_str(), loadMode);
    std::string platformName;
    GetPlatformName(platformName, path);
    if (TracingLines())
        TraceLine(kTraceMessage, "uDll:  GetPlatformName returned \"%s\"",
                  EscapingControls(platformName).c_str());
    if (TracingLines())
        TraceLine(kTraceMessage, "uDll:  Working Directory is: \"%s\"",
                  EscapingControls(platform::NativePath(workingDirectory)).c_str());
    // Read whether traced or not. A value too long for the environment buffer reads as empty.
    const char* const searchPath = ReadEnvironmentVariable("PATH");
    if (TracingLines())
        TraceLine(kTraceMessage, "uDll:  PATH=%s", EscapingControls(searchPath).c_str());

    // Only the file name loses its ".dll"s, never a directory (as LoaderName says).
    RemoveExtensions(platformName, FileNameStart(platformName.c_str()));
    moduleName_ = std::move(platformName);
    if (loadMode != kNoLoadMode)
        loadMode_ = loadMode;
    if (moduleName_.empty())
        return false;
    return Load(moduleName_.c_str(), loadMode_);
}

std::string uDll::LoaderName(const char* path) {
    std::string name;
    GetPlatformName(name, path);
    // Only the file name loses its ".dll"s, never a directory.
    RemoveExtensions(name, FileNameStart(name.c_str()));
    return name;
}

const char* uDll::GetPlatformName(std::string& output, const char* moduleName) {
    if (moduleName != nullptr) {
        const char* fileName = moduleName + FileNameStart(moduleName);
        const bool named = std::strstr(fileName, kPlatformExtension) != nullptr &&
                           std::strcmp(fileName, kPlatformExtension) != 0;
        const std::size_t length = std::strlen(moduleName);
        output.reserve(output.size() + length + sizeof kPlatformExtension - 1);
        output.append(moduleName, length);
        if (!named)
            output += kPlatformExtension;
    }
    return output.c_str();
}

bool uDll::Load(const char* moduleName, int loadMode) {
    if (loadMode == kNoLoadMode)
        loadMode_ = 0;
    errorText_.clear();
    lookupError_.store(0, std::memory_order_relaxed);
    // A held module is freed only once the new one is loaded: loading it again keeps it
    // mapped with its state, and a failed load leaves it held.
    platform::ModuleHandle loaded = platform::LoadModule(moduleName);
    if (loaded != nullptr && IsRovikLibrary(loaded)) {
        platform::UnloadModule(loaded);
        platform::SetLastErrorCode(platform::kErrorBadModuleFormat);
        loaded = nullptr;
    }
    if (loaded != nullptr) {
        if (moduleHandle_ != nullptr)
            platform::UnloadModule(moduleHandle_);
        moduleHandle_ = loaded;
        return true;
    }
    errorText_ = std::string("failed to load ") + moduleName + " with error code " +
                 std::to_string(platform::LastErrorCode());
    if (TracingLines())
        TraceLine(kTraceMessage, "uDll: %s", EscapingControls(errorText_).c_str());
    return false;
}

bool uDll::IsRovikLibrary(platform::ModuleHandle module) {
    return platform::FindEntryPoint(module, kRovikLibraryExport) != nullptr;
}

void* uDll::RecordLookup(void* address) {
    // The error code is the calling thread's own.
    const std::uint32_t code = address != nullptr ? 0 : platform::LastErrorCode();
    if (lookupError_.load(std::memory_order_relaxed) != code)
        lookupError_.store(code, std::memory_order_relaxed);
    return address;
}

std::string uDll::GetErrorText() const {
    const std::uint32_t code = lookupError_.load(std::memory_order_relaxed);
    if (code == 0)
        return errorText_;
    std::string text;
    FormatErrorCode(code, text, false, "GetLastError() returned %d");
    return text;
}

bool uDll::Unload() {
    if (moduleHandle_ == nullptr)
        return false;
    errorText_.clear();
    lookupError_.store(0, std::memory_order_relaxed);
    platform::UnloadModule(moduleHandle_);
    moduleHandle_ = nullptr;
    return true;
}

const char* FormatErrorCode(std::uint32_t code, std::string& output, bool append,
                            const char* format) {
    char buffer[1024];
    // The code prints as a signed decimal with "%d".
    FormatIntoBoundedBuffer(buffer, sizeof buffer, format != nullptr ? format : "%d",
                            static_cast<int>(code));
    if (append)
        output += buffer;
    else
        output = buffer;
    return output.c_str();
}

} // namespace VEKO_KALM
