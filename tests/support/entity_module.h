// A test's own handle on a test entity module, for setting it up and reading back the
// calls it received. Loading the module by the path RovikIF uses yields the very instance
// that RovikIF holds; while this handle lives, the module stays loaded.
#pragma once

#include "test_entity_control.h"

#include <string>
#include <vector>

namespace rovikif_test {

struct RecordedCall {
    std::string entryPoint;
    std::vector<long long> arguments; // the error-text pointer last
    const char* errorTextOnEntry;
};

class EntityModule {
  public:
    // Loads the variant by name (see EntityPath); resets its recorded state.
    explicit EntityModule(const std::string& variant);
    ~EntityModule();
    EntityModule(const EntityModule&) = delete;
    EntityModule& operator=(const EntityModule&) = delete;

    const std::string& Path() const { return path_; }
    std::vector<RecordedCall> Calls() const;
    int CallCount() const;
    // Forgets the calls recorded so far (the record holds kTestEntityMaxCalls).
    void ForgetCalls() const;
    void SetResult(const char* entryPoint, int result) const;
    void SetErrorText(const char* entryPoint, const char* text) const;
    void SetSizeRequired(int value) const;
    void SetThrow(const char* entryPoint, TestEntityThrow kind, const char* message = "") const;
    // The entry point ends the calling thread once it has recorded its call (pthread_exit,
    // ExitThread on Windows), or answers again when `ends` is false.
    void SetEndsThread(const char* entryPoint, bool ends = true) const;

    // The fresh-reload check: mark this instance, drop every handle, load the module again.
    // Unmarked means the module was really freed in between.
    void Mark() const;
    bool IsMarked() const;

    // Closes the gate of the entry point: its calls wait until OpenGate. GateEntered: how
    // many calls came to it.
    void CloseGate(const char* entryPoint) const;
    void OpenGate() const;
    int GateEntered() const;
    // The entry point calls the function with its first argument and answers what it does.
    void SetCallback(const char* entryPoint, long long (*callback)(long long firstArgument)) const;

    // The module's export of the name, for the controls of variants beyond the state; throws
    // when the module lacks it.
    void* Export(const char* name) const;

    // Drops this handle; the module stays loaded only if somebody else holds it.
    void Release();

  private:
    void* Entry(const char* name) const;
    TestEntityState& State() const;

    std::string path_;
    void* module_ = nullptr;
    TestEntityState* state_ = nullptr;
};

} // namespace rovikif_test
