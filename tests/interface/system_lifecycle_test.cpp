#include "rovikif/rovikif.h"

#include "entity_module.h"
#include "long_directory.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using rovikif_test::EntityModule;

namespace {

// Each test runs in a process of its own, so the library starts from its load-time state.

const std::string kUnavailable =
    "QOV could not be properly initialized.\nQOV functionality will not be available.";
const std::string kNoCreateSystem = kUnavailable + "\nGetProcAddress() failed for CreateSystem.";

// The address of the library's message text, as a failed release hands it out.
char* LibraryErrorText() {
    char* text = nullptr;
    EXPECT_EQ(ReleaseSystem(-999999, &text), 1);
    return text;
}

long long AsArgument(const void* pointer) {
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(pointer));
}

TEST(ReleaseSystem, UnknownSystemHandsOutTheEmptyMessageText) {
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(ReleaseSystem(42, &text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(text, LibraryErrorText());
    // The empty entry left behind answers the same.
    EXPECT_EQ(ReleaseSystem(42, &text), 1);
}

TEST(CreateSystem, PassesTheModuleItsArgumentsAndResult) {
    EntityModule entity("entity_full");
    entity.SetResult("CreateSystem", 42);
    int host1 = 0, host2 = 0;
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(CreateSystem(7, entity.Path(), &host1, &host2, &text), 42);
    EXPECT_EQ(text, nullptr);

    const auto calls = entity.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].entryPoint, "CreateSystem");
    EXPECT_EQ(calls[0].arguments, (std::vector<long long>{7, AsArgument(&host1), AsArgument(&host2),
                                                          AsArgument(&text)}));
    EXPECT_EQ(calls[0].errorTextOnEntry, nullptr);
    // A successful creation still leaves the unavailability message in place.
    EXPECT_EQ(LibraryErrorText(), kUnavailable);
}

TEST(CreateSystem, EmptyPathLoadsNothing) {
    char* text = nullptr;
    EXPECT_EQ(CreateSystem(1, "", nullptr, nullptr, &text), 1);
    ASSERT_EQ(text, LibraryErrorText());
    EXPECT_EQ(std::string(text), kUnavailable);
    EXPECT_EQ(std::strlen(text), 79u);
}

TEST(CreateSystem, ModuleThatCannotBeLoaded) {
    rovikif_test::TempDirectory directory;
    char* text = nullptr;
    EXPECT_EQ(CreateSystem(1, directory.Join("missing.dll"), nullptr, nullptr, &text), 1);
    EXPECT_EQ(text, LibraryErrorText());
    EXPECT_EQ(std::string(text), kUnavailable);
    EXPECT_EQ(ReleaseSystem(1, &text), 1);
}

TEST(CreateSystem, ModuleWithoutCreateSystemIsUnloaded) {
    EntityModule entity("entity_no_create");
    char* text = nullptr;
    EXPECT_EQ(CreateSystem(3, entity.Path(), nullptr, nullptr, &text), 1);
    ASSERT_EQ(text, LibraryErrorText());
    EXPECT_EQ(std::string(text), kNoCreateSystem);
    EXPECT_EQ(std::strlen(text), 121u);
    // Unloaded: the system is not created, so its release is refused.
    EXPECT_EQ(ReleaseSystem(3, &text), 1);
    EXPECT_EQ(entity.CallCount(), 0);

    // The next creation starts the message afresh.
    EntityModule full("entity_full");
    EXPECT_EQ(CreateSystem(4, full.Path(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(LibraryErrorText(), kUnavailable);
}

TEST(CreateSystem, ModuleErrorTextIsReplacedAndTheModuleUnloaded) {
    EntityModule entity("entity_full");
    entity.SetResult("CreateSystem", 7);
    entity.SetErrorText("CreateSystem", "entity refuses");
    char* text = nullptr;
    EXPECT_EQ(CreateSystem(5, entity.Path(), nullptr, nullptr, &text), 7);
    ASSERT_EQ(text, LibraryErrorText());
    EXPECT_EQ(std::string(text), kUnavailable);
    EXPECT_EQ(ReleaseSystem(5, &text), 1);
    EXPECT_EQ(entity.CallCount(), 1);
}

TEST(CreateSystem, SecondCreationReusesTheLoadedModule) {
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(6, entity.Path(), nullptr, nullptr, &text), 0);
    entity.SetResult("CreateSystem", 11);
    // Another path: had it been loaded, its missing CreateSystem would answer 1.
    EntityModule other("entity_no_create");
    EXPECT_EQ(CreateSystem(6, other.Path(), nullptr, nullptr, &text), 11);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(entity.CallCount(), 2);
}

// The module links the library, which exports a CreateSystem of its own (taking a path):
// only the module's own exports count.
TEST(CreateSystem, ModuleLinkingTheLibraryWithoutCreateSystem) {
    EntityModule entity("entity_linked_no_create");
    char* text = nullptr;
    EXPECT_EQ(CreateSystem(30, entity.Path(), nullptr, nullptr, &text), 1);
    ASSERT_EQ(text, LibraryErrorText());
    EXPECT_EQ(std::string(text), kNoCreateSystem);
    EXPECT_EQ(ReleaseSystem(30, &text), 1);
}

TEST(CreateSystem, UnreadableWorkingDirectoryIsALibraryFailure) {
    rovikif_test::TempDirectory directory;
    EntityModule entity("entity_full");
    rovikif_test::LongWorkingDirectory deep(directory.Path());
    if (!deep.Entered())
        GTEST_SKIP() << "this platform refuses a working directory beyond 259 characters";
    char* text = nullptr;
    EXPECT_EQ(CreateSystem(8, entity.Path(), nullptr, nullptr, &text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), kUnavailable);
    EXPECT_EQ(entity.CallCount(), 0);
    EXPECT_EQ(ReleaseSystem(8, &text), 1);
}

struct ReleaseCase {
    int moduleResult;
    int expected;
};

class ReleaseResult : public testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseResult, NegativeResultsPassOthersGiveTheId) {
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(5, entity.Path(), nullptr, nullptr, &text), 0);
    entity.SetResult("ReleaseSystem", GetParam().moduleResult);
    EXPECT_EQ(ReleaseSystem(5, &text), GetParam().expected);
    EXPECT_EQ(text, nullptr);
    const auto calls = entity.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].entryPoint, "ReleaseSystem");
    EXPECT_EQ(calls[1].arguments, (std::vector<long long>{5, AsArgument(&text)}));
    // The entry is gone.
    EXPECT_EQ(ReleaseSystem(5, &text), 1);
}

INSTANTIATE_TEST_SUITE_P(Results, ReleaseResult,
                         testing::Values(ReleaseCase{0, 5}, ReleaseCase{3, 5}, ReleaseCase{-2, -2},
                                         ReleaseCase{-1, -1}));

TEST(ReleaseSystem, ModuleWithoutReleaseSystemStaysCreated) {
    EntityModule entity("entity_no_release");
    char* text = reinterpret_cast<char*>(1);
    ASSERT_EQ(CreateSystem(9, entity.Path(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(ReleaseSystem(9, &text), 0);
    EXPECT_EQ(text, nullptr);
    // Still created: a further creation goes straight to the loaded module.
    EXPECT_EQ(CreateSystem(9, "", nullptr, nullptr, &text), 0);
    EXPECT_EQ(entity.CallCount(), 2);
}

// As above for ReleaseSystem: were the library's own taken, it would call itself.
TEST(ReleaseSystem, ModuleLinkingTheLibraryWithoutReleaseSystem) {
    EntityModule entity("entity_linked_create_only");
    char* text = reinterpret_cast<char*>(1);
    ASSERT_EQ(CreateSystem(31, entity.Path(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(ReleaseSystem(31, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(entity.CallCount(), 1);
}

TEST(ReleaseSystem, ModuleTextOutlivesTheUnloadedModule) {
    char* text = nullptr;
    {
        EntityModule entity("entity_full");
        entity.SetErrorText("ReleaseSystem", "released with a warning");
        ASSERT_EQ(CreateSystem(12, entity.Path(), nullptr, nullptr, &text), 0);
        // From here on only the library holds the module.
    }
    EXPECT_EQ(ReleaseSystem(12, &text), 12);
    ASSERT_EQ(text, LibraryErrorText());
    EXPECT_STREQ(text, "released with a warning");

    // The module was really unloaded: loading it again gives a fresh instance.
    EntityModule reloaded("entity_full");
    EXPECT_EQ(reloaded.CallCount(), 0);
}

TEST(ReleaseSystem, LongModuleTextIsCutToTheMessageBuffer) {
    const std::string longText(255, 'w');
    EntityModule entity("entity_full");
    entity.SetErrorText("ReleaseSystem", longText.c_str());
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(13, entity.Path(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(ReleaseSystem(13, &text), 13);
    EXPECT_EQ(std::string(text), longText);
}

} // namespace
