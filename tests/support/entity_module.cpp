// The tests' handle on a test entity module: its state set up and read back.
#include "entity_module.h"

#include "platform/modules.h"
#include "test_support.h"

#include <cstring>
#include <stdexcept>

namespace platform = VEKO_KALM::platform;

namespace rovikif_test {

namespace {

// The behaviour of the entry point in the module's state, made when there is none yet.
TestEntityBehaviour& BehaviourOf(TestEntityState& state, const char* entryPoint) {
    // Linear search by name, so setting up one entry point several times, say a result and then an
    // error text, fills the same slot.
    for (int i = 0; i < state.behaviourCount; ++i) {
        if (std::strcmp(state.behaviours[i].entryPoint, entryPoint) == 0)
            return state.behaviours[i];
    }
    // Checked before the count grows, so a full table is left unchanged.
    if (state.behaviourCount == kTestEntityMaxBehaviours)
        throw std::runtime_error("test entity: too many behaviours");
    TestEntityBehaviour& added = state.behaviours[state.behaviourCount++];
    // The slot may still hold an earlier set-up, because the constructor resets only the count.
    // The zeroed last byte also ends the name, since the copy below stops one byte short.
    std::memset(&added, 0, sizeof(added));
    std::strncpy(added.entryPoint, entryPoint, sizeof(added.entryPoint) - 1);
    return added;
}

// Copies the text, cut to the buffer.
template <std::size_t size> void CopyText(char (&buffer)[size], const char* text) {
    // strncpy writes no terminator when it cuts, hence the line after it: a buffer of 4 given
    // "abcdef" ends up as "abc". A null text becomes an empty one.
    std::strncpy(buffer, text != nullptr ? text : "", size - 1);
    buffer[size - 1] = '\0';
}

} // namespace

EntityModule::EntityModule(const std::string& variant) : path_(EntityPath(variant)) {
    // The name without ".dll", as RovikIF hands it to the loader.
    module_ = platform::LoadModule(path_.substr(0, path_.size() - 4).c_str());
    if (module_ == nullptr)
        throw std::runtime_error("cannot load " + path_);
    // The state belongs to the module, so this pointer is good only while the module stays loaded.
    state_ = reinterpret_cast<TestEntity_State_fn>(Entry("TestEntity_State"))();
    // A fresh set-up; the mark stays, since it tells whether the module was freed.
    state_->callCount = 0;
    state_->behaviourCount = 0;
    state_->sizeRequiredSet = false;
    state_->callback = nullptr;
    // A gate left closed by an earlier handle would keep the calls of its entry point waiting.
    state_->gateClosed.store(0);
}

EntityModule::~EntityModule() {
    Release();
}

// A second call does nothing, so the destructor may follow an explicit release. Afterwards State()
// and Entry() throw.
void EntityModule::Release() {
    if (module_ != nullptr)
        platform::UnloadModule(module_);
    module_ = nullptr;
    state_ = nullptr;
}

void* EntityModule::Entry(const char* name) const {
    // A released handle ends in the same error as a missing export.
    void* address = module_ != nullptr ? platform::FindEntryPoint(module_, name) : nullptr;
    if (address == nullptr)
        throw std::runtime_error(std::string("test entity lacks ") + name);
    return address;
}

void* EntityModule::Export(const char* name) const {
    return Entry(name);
}

TestEntityState& EntityModule::State() const {
    if (state_ == nullptr)
        throw std::runtime_error("test entity released");
    return *state_;
}

int EntityModule::CallCount() const {
    return State().callCount;
}

void EntityModule::ForgetCalls() const {
    State().callCount = 0;
}

std::vector<RecordedCall> EntityModule::Calls() const {
    std::vector<RecordedCall> calls;
    const TestEntityState& state = State();
    // The list stops at kTestEntityMaxCalls entries even if callCount is higher, while CallCount()
    // returns the number uncut.
    for (int i = 0; i < state.callCount && i < kTestEntityMaxCalls; ++i) {
        const TestEntityCall& call = state.calls[i];
        // The name is copied into a string of its own, but the error text is kept as the bare
        // pointer, for comparing addresses.
        RecordedCall recorded{call.entryPoint, {}, call.errorTextOnEntry};
        for (int a = 0; a < call.argumentCount; ++a)
            recorded.arguments.push_back(call.arguments[a]);
        calls.push_back(recorded);
    }
    return calls;
}

void EntityModule::SetResult(const char* entryPoint, int result) const {
    BehaviourOf(State(), entryPoint).result = result;
}

void EntityModule::SetErrorText(const char* entryPoint, const char* text) const {
    TestEntityBehaviour& behaviour = BehaviourOf(State(), entryPoint);
    // Null turns the storing off, whereas "" keeps it on with an empty text.
    behaviour.storesText = text != nullptr;
    CopyText(behaviour.text, text);
}

void EntityModule::SetSizeRequired(int value) const {
    State().sizeRequiredSet = true;
    State().sizeRequiredValue = value;
}

void EntityModule::SetThrow(const char* entryPoint, TestEntityThrow kind,
                            const char* message) const {
    TestEntityBehaviour& behaviour = BehaviourOf(State(), entryPoint);
    behaviour.throws = kind;
    CopyText(behaviour.throwMessage, message);
}

void EntityModule::SetEndsThread(const char* entryPoint, bool ends) const {
    BehaviourOf(State(), entryPoint).endsThread = ends;
}

void EntityModule::CloseGate(const char* entryPoint) const {
    CopyText(State().gateEntryPoint, entryPoint);
    // The name and the zeroed counter are in place before the gate closes. Zeroing after closing
    // could wipe out a call that had just arrived.
    State().gateEntered.store(0);
    State().gateClosed.store(1);
}

void EntityModule::OpenGate() const {
    // The entered count is kept, so it can still be read until the next CloseGate().
    State().gateClosed.store(0);
}

int EntityModule::GateEntered() const {
    return State().gateEntered.load();
}

void EntityModule::SetCallback(const char* entryPoint,
                               long long (*callback)(long long firstArgument)) const {
    // There is one callback slot for the whole module, so a second call replaces the first entry
    // point's callback.
    CopyText(State().callbackEntryPoint, entryPoint);
    State().callback = callback;
}

void EntityModule::Mark() const {
    State().marked = true;
}

bool EntityModule::IsMarked() const {
    return State().marked;
}

} // namespace rovikif_test
