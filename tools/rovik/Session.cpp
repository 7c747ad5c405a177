// The systems of a rovik run, their release at the end, the module's controls and the
// printing of each answer.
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
    Result(result, errorText);
    lastCreation_ = {result, errorText != nullptr};
    // RovikIF holds the system whenever the module reported no error text, whatever it
    // answered: such a system is released at the end like any other.
    if (errorText != nullptr)
        return false;
    created_.insert(system);
    if (result != 0)
        return false;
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
        const Session::Creation creation = session.LastCreation();
        std::string why;
        if (!creation.errorText)
            why = "its CreateSystem answered " + std::to_string(creation.result) +
                  " without an error text";
        else if (creation.result != 1)
            why = "its CreateSystem answered " + std::to_string(creation.result) +
                  " with an error text";
        else if ((why = WhyModuleCannotBeLoaded(options.module)).empty())
            why = "its CreateSystem raised an exception or reported an error";
        std::fprintf(stderr, "rovik: system %d cannot be created from %s: %s\n", options.system,
                     options.module.c_str(), why.c_str());
        std::fflush(stderr);
        return false;
    }
    ReportTraceLog(options);
    return true;
}

} // namespace rovik
