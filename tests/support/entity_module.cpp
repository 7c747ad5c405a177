#include "entity_module.h"

#include "platform/modules.h"
#include "test_support.h"

#include <stdexcept>

namespace platform = VEKO_KALM::platform;

namespace rovikif_test {

EntityModule::EntityModule(const std::string& variant) : path_(EntityPath(variant)) {
    // The name without ".dll", as RovikIF hands it to the loader.
    module_ = platform::LoadModule(path_.substr(0, path_.size() - 4).c_str());
    if (module_ == nullptr)
        throw std::runtime_error("cannot load " + path_);
    reinterpret_cast<TestEntity_Reset_fn>(Entry("TestEntity_Reset"))();
}

EntityModule::~EntityModule() {
    Release();
}

void EntityModule::Release() {
    if (module_ != nullptr)
        platform::UnloadModule(module_);
    module_ = nullptr;
}

void* EntityModule::Entry(const char* name) const {
    void* address = module_ != nullptr ? platform::FindEntryPoint(module_, name) : nullptr;
    if (address == nullptr)
        throw std::runtime_error(std::string("test entity lacks ") + name);
    return address;
}

int EntityModule::CallCount() const {
    return reinterpret_cast<TestEntity_CallCount_fn>(Entry("TestEntity_CallCount"))();
}

std::vector<RecordedCall> EntityModule::Calls() const {
    auto get = reinterpret_cast<TestEntity_GetCall_fn>(Entry("TestEntity_GetCall"));
    std::vector<RecordedCall> calls;
    for (int i = 0, count = CallCount(); i < count; ++i) {
        const TestEntityCall* call = get(i);
        RecordedCall recorded{call->entryPoint, {}, call->errorTextOnEntry};
        for (int a = 0; a < call->argumentCount; ++a)
            recorded.arguments.push_back(call->arguments[a]);
        calls.push_back(recorded);
    }
    return calls;
}

void EntityModule::SetResult(const char* entryPoint, int result) const {
    reinterpret_cast<TestEntity_SetResult_fn>(Entry("TestEntity_SetResult"))(entryPoint, result);
}

void EntityModule::SetErrorText(const char* entryPoint, const char* text) const {
    reinterpret_cast<TestEntity_SetErrorText_fn>(Entry("TestEntity_SetErrorText"))(entryPoint,
                                                                                   text);
}

void EntityModule::SetSizeRequired(int value) const {
    reinterpret_cast<TestEntity_SetSizeRequired_fn>(Entry("TestEntity_SetSizeRequired"))(value);
}

void EntityModule::SetThrow(const char* entryPoint, TestEntityThrow kind,
                            const char* message) const {
    reinterpret_cast<TestEntity_SetThrow_fn>(Entry("TestEntity_SetThrow"))(entryPoint, kind,
                                                                           message);
}

void EntityModule::Mark() const {
    reinterpret_cast<TestEntity_Mark_fn>(Entry("TestEntity_Mark"))();
}

bool EntityModule::IsMarked() const {
    return reinterpret_cast<TestEntity_IsMarked_fn>(Entry("TestEntity_IsMarked"))();
}

} // namespace rovikif_test
