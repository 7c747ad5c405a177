// The systems of a rovik run, their release at the end, the module's controls and the
// printing of each answer.
#include "Session.h"

#include "AnswerText.h"
#include "Output.h"
#include "Script.h"

#include "rovikif/rovikif.h"

#include <cstdio>
#include <vector>

namespace rovik {

Session::Session(std::string modulePath, int system, std::FILE* out)
    : modulePath_(std::move(modulePath)), current_(system), out_(out), controls_(nullptr, -1) {}

Session::~Session() {
    ReleaseAll();
}

bool Session::Create(int system) {
    char* errorText = nullptr;
    const int result = CreateSystem(system, modulePath_, nullptr, nullptr, &errorText);
    Result(result, errorText);
    lastCreation_ = {result, errorText != nullptr, errorText != nullptr ? errorText : ""};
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
    if (result != 0) {
        created_.erase(system);
        jobs_.Forget(system);
    }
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
    answer_.resulted = true;
    answer_.result = result;
    answer_.hasText = errorText != nullptr;
    answer_.text = errorText != nullptr ? errorText : "";
    std::fprintf(out_, "%s\n", line.c_str());
    FlushOutput(out_);
}

std::string Session::Field(const char* name, long long value, const std::string& shown) {
    answer_.fields[name] = {value, shown};
    return shown;
}

std::string Session::State(const std::string& state) {
    answer_.state = state;
    return state;
}

void Session::Note(const std::string& text) {
    std::fprintf(out_, "  %s\n", text.c_str());
    FlushOutput(out_);
}

} // namespace rovik
