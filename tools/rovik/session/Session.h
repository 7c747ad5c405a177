// The systems a rovik run works on: created from one module through RovikIF, released at
// the end whatever happened; the module's own controls reached by loading the file RovikIF
// loaded for each system.
#pragma once

#include "session/Answer.h"
#include "session/Jobs.h"
#include "uDll.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace rovik {

class Session {
  public:
    Session(std::string modulePath, int system, std::FILE* out);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Creates the system through RovikIF and prints the answer; true when it was created
    // (the answer 0 without an error text). A system RovikIF holds after all (a non-zero
    // answer without an error text) is released at the end as well.
    bool Create(int system);

    // The answer of the latest Create.
    struct Creation {
        int result = 0;
        bool errorText = false;
        std::string text; // the error text, when there is one
    };
    Creation LastCreation() const { return lastCreation_; }
    // Releases the system through RovikIF and prints the answer.
    void Release(int system);
    // Releases every system this session created and has not released, and drops the
    // module handle of the controls.
    void ReleaseAll();

    int Current() const { return current_; }
    void SetCurrent(int system) { current_ = system; }
    bool HasSystems() const { return !created_.empty(); }
    const std::string& ModulePath() const { return modulePath_; }

    // The module file RovikIF loaded for a system this session created (GetSystemModulePath),
    // what chose it (ROVIKIF_MODULE_OF_*), and that file loaded again for the module's controls.
    struct Module {
        std::string file;
        int chosenBy = 0;
        VEKO_KALM::uDll controls{nullptr, -1};
    };
    // The module of the system as its latest creation in this session left it; null when the
    // session never created it.
    const Module* ModuleOf(int system) const;
    // The file of the system's module for a reader: "FILE", or "FILE, chosen by VARIABLE in
    // place of PATH" when an override chose it.
    std::string ModuleText(int system) const;

    // A control the module of the current system exports beside its entry points (for a system
    // this session never created, the module of its first system), for the operation named;
    // null when the module lacks it, which is a script error (RunErrors).
    void* Control(const char* operation, const char* name);

    // What a script error found while an operation runs (a simulator control the module lacks)
    // does: at the prompt it is answered "error: ..." and the prompt goes on; in a script it is
    // kept, for the runner to name its line and end the script.
    enum class RunErrors { kAnswered, kEndTheScript };
    void SetRunErrors(RunErrors handling) { runErrors_ = handling; }
    // The script error kept since the last call, if any.
    bool TakeScriptError(std::string& message);

    // The host's value that the module holds for the emulation pins this session reserves:
    // its address stays valid until every system is released.
    int* EmulationPinOwner() { return &emulationPinOwner_; }

    // The jobs programmed on the systems' units, for the jobs listing.
    JobBook& Jobs() { return jobs_; }

    // "> LINE": the line of the operation about to run, as the script wrote it.
    void Echo(const std::string& line);
    // "  result R[, extra][, error "text"]".
    void Result(long long result, const char* errorText, const std::string& extra = "");
    void Note(const std::string& text);

    // What the latest operation printed, for expect: begun empty before each operation,
    // filled by Result and by the fields and the run state its extra shows.
    void BeginAnswer() { answer_ = Answer{}; }
    const Answer& LastAnswer() const { return answer_; }
    // Keeps a field of the answer; answers `shown`, the field as the result line shows it.
    std::string Field(const char* name, long long value, const std::string& shown);
    // Keeps the run state ("halted", "running") and answers it.
    std::string State(const std::string& state);

    bool quitRequested = false;

  private:
    std::string modulePath_;
    int current_;
    std::FILE* out_;
    std::set<int> created_; // the systems RovikIF holds
    Creation lastCreation_;
    Answer answer_;
    std::map<int, std::unique_ptr<Module>> modules_; // by system
    int firstSystem_ = 0;                            // the session's first system created
    RunErrors runErrors_ = RunErrors::kAnswered;
    std::string scriptError_;
    int emulationPinOwner_ = 0;
    JobBook jobs_;
};

} // namespace rovik
