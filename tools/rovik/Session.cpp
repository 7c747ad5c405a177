#include "Session.h"

#include "Commands.h"
#include "Output.h"

#include "Script.h"

#include "rovikif/rovikif.h"

#include <cstdio>
#include <vector>

namespace rovik {

std::string Quoted(const char* text) {
    std::string quoted = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n')
            quoted += "\\n";
        else if (*c == '"' || *c == '\\')
            quoted += std::string("\\") + *c;
        else
            quoted += *c;
    }
    return quoted + '"';
}

std::string Hex(unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", value);
    return text;
}

Session::Session(std::string modulePath, int system, std::FILE* out)
    : modulePath_(std::move(modulePath)), current_(system), out_(out), controls_(nullptr, -1) {}

Session::~Session() {
    ReleaseAll();
}

bool Session::Create(int system) {
    char* errorText = nullptr;
    const int result = CreateSystem(system, modulePath_, nullptr, nullptr, &errorText);
    const bool created = errorText == nullptr && result != 1;
    Result(result, errorText);
    if (!created)
        return false;
    created_.insert(system);
    current_ = system;
    // The same module file again: the loader hands back the instance RovikIF holds.
    if (!controls_.IsLoaded())
        controls_.FindAndLoad(modulePath_.c_str(), -1);
    return true;
}

void Session::Release(int system) {
    char* errorText = nullptr;
    const int result = ReleaseSystem(system, &errorText);
    Result(result, errorText);
    // 0: the module has no ReleaseSystem and the system stays created.
    if (result != 0)
        created_.erase(system);
}

void Session::ReleaseAll() {
    const std::vector<int> systems(created_.begin(), created_.end());
    for (int system : systems) {
        std::fprintf(out_, "> ReleaseSystem (system %d, at the end)\n", system);
        Release(system);
    }
    created_.clear();
    controls_.Unload();
    FlushOutput(out_);
}

void* Session::Control(const char* name) {
    void* address = controls_.IsLoaded() ? controls_.GetFunction(name) : nullptr;
    if (address == nullptr)
        Note(std::string("the module exports no ") + name +
             " (no system created, or not the "
             "simulator)");
    return address;
}

void Session::Echo(const ScriptLine& line) {
    std::fprintf(out_, "> %s\n", line.text.c_str());
    FlushOutput(out_);
}

void Session::Result(long long result, const char* errorText, const std::string& extra) {
    std::string line = "  result " + std::to_string(result);
    if (!extra.empty())
        line += ", " + extra;
    if (errorText != nullptr)
        line += ", error " + Quoted(errorText);
    std::fprintf(out_, "%s\n", line.c_str());
    FlushOutput(out_);
}

void Session::Note(const std::string& text) {
    std::fprintf(out_, "  %s\n", text.c_str());
    FlushOutput(out_);
}

bool OpenSession(const Options& options, Session& session) {
    std::printf("rovik: module %s\n", options.module.c_str());
    std::printf("> CreateSystem (system %d)\n", options.system);
    if (!session.Create(options.system)) {
        std::fprintf(stderr, "rovik: system %d cannot be created from %s\n", options.system,
                     options.module.c_str());
        return false;
    }
    ReportTraceLog(options);
    return true;
}

} // namespace rovik
