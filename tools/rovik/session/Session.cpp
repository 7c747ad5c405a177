// The systems of a rovik run, their release at the end, the module's controls and the
// printing of each answer.
#include "session/Session.h"

#include "common/AnswerText.h"
#include "common/Output.h"
#include "host/SystemModule.h"

#include "rovikif/rovikif.h"

#include <cstdio>
#include <vector>

namespace rovik {

namespace {

// The loader's name for exactly the file: a last component without a dot takes a trailing dot,
// which tells the loader to add no extension (a module file named without one).
std::string ExactFileName(const std::string& file) {
    const std::string::size_type separator = file.find_last_of("\\/");
    const std::string::size_type start = separator == std::string::npos ? 0 : separator + 1;
    return file.find('.', start) == std::string::npos ? file + "." : file;
}

} // namespace

Session::Session(std::string modulePath, int system, std::FILE* out)
    : modulePath_(std::move(modulePath)), current_(system), out_(out) {}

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
    if (modules_.empty())
        firstSystem_ = system;
    // The file RovikIF loaded, which an override may have chosen, loaded again: the loader
    // hands back the instance RovikIF holds.
    auto module = std::make_unique<Module>();
    if (SystemModuleFile(system, module->file, &module->chosenBy))
        module->controls.Load(ExactFileName(module->file).c_str(), -1);
    modules_[system] = std::move(module);
    return true;
}

const Session::Module* Session::ModuleOf(int system) const {
    const auto found = modules_.find(system);
    return found != modules_.end() ? found->second.get() : nullptr;
}

std::string Session::ModuleText(int system) const {
    const Module* module = ModuleOf(system);
    if (module == nullptr)
        return modulePath_;
    const std::string chooser = OverrideVariable(module->chosenBy, system);
    return chooser.empty()
               ? module->file
               : module->file + ", chosen by " + chooser + " in place of " + modulePath_;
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
    modules_.clear();
    FlushOutput(out_);
}

void* Session::Control(const char* operation, const char* name) {
    const Module* module = ModuleOf(current_);
    if (module == nullptr)
        module = ModuleOf(firstSystem_);
    void* address = module != nullptr && module->controls.IsLoaded()
                        ? module->controls.FindFunction(VEKO_KALM::platform::EntryPointName(name))
                        : nullptr;
    if (address != nullptr)
        return address;
    std::string error = std::string(operation) + ": ";
    if (module == nullptr || module->file.empty())
        error += "no module file is known for system " + std::to_string(current_);
    else if (!module->controls.IsLoaded())
        error += "the module file " + module->file + " cannot be loaded for its controls";
    else
        error += "the module " + module->file + " does not export the simulator's control " + name +
                 " (not the simulator)";
    if (runErrors_ == RunErrors::kEndTheScript)
        scriptError_ = error;
    else
        Note("error: " + error);
    return nullptr;
}

bool Session::TakeScriptError(std::string& message) {
    if (scriptError_.empty())
        return false;
    message = std::move(scriptError_);
    scriptError_.clear();
    return true;
}

void Session::Echo(const std::string& line) {
    std::fprintf(out_, "> %s\n", line.c_str());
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
