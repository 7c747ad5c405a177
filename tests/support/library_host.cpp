// Helpers of the tests that drive the library as a host: its texts, a created-system guard.
#include "library_host.h"

#include "rovikif/rovikif.h"

namespace rovikif_test {

char* LibraryErrorText() {
    char* text = nullptr;
    // EXPECT_EQ records a failure without leaving the function, so the text is returned either
    // way.
    EXPECT_EQ(ReleaseSystem(-999999, &text), 1) << "system -999999 was created";
    return text;
}

CreatedSystem::CreatedSystem(int systemId, const std::string& modulePath)
    : id_(systemId), result_(CreateSystem(systemId, modulePath, nullptr, nullptr, &text_)) {}

testing::AssertionResult CreatedSystem::Succeeded() const {
    if (result_ == 0 && text_ == nullptr)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "system " << id_ << ": creation answered " << result_
           << (text_ != nullptr ? ", error text \"" : "") << (text_ != nullptr ? text_ : "")
           << (text_ != nullptr ? "\"" : "");
}

CreatedSystem::~CreatedSystem() {
    // The release is asked for whatever the creation answered.
    if (!released_)
        Release();
}

int CreatedSystem::Release() {
    // Set whatever the library answers, so the destructor never releases again. A second direct
    // call does reach the library.
    released_ = true;
    char* text = nullptr;
    return ReleaseSystem(id_, &text);
}

} // namespace rovikif_test
