// uDll: platform names, loads, look-ups and their error texts, frees.
#include "uDll.h"

#include "expectations.h"
#include "long_directory.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "source_utilities_error.h"
#include "test_entity_control.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

using VEKO_KALM::FormatErrorCode;
using VEKO_KALM::uDll;
namespace platform = VEKO_KALM::platform;
// The module's name as the loader is given it: the host's path without ".dll".
using rovikif_test::LoaderName;

namespace {

// Has the held module record a call, so that its instance differs from a fresh one.
void RecordACall(uDll& module) {
    auto create = reinterpret_cast<RovikEntity_CreateSystem_fn>(module.GetFunction("CreateSystem"));
    ASSERT_NE(create, nullptr);
    char* text = nullptr;
    create(1, nullptr, nullptr, &text);
}

int CallsRecordedBy(uDll& module) {
    auto state = reinterpret_cast<TestEntity_State_fn>(module.GetFunction("TestEntity_State"));
    return state != nullptr ? state()->callCount : -1;
}

// The calls that the module at the path has recorded, as a load now finds them: 0 when the
// module had been freed, since the load then maps a fresh instance.
int CallsSeenByANewLoad(const std::string& path) {
    platform::ModuleHandle module = platform::LoadModule(LoaderName(path).c_str());
    if (module == nullptr)
        return -1;
    auto state =
        reinterpret_cast<TestEntity_State_fn>(platform::FindEntryPoint(module, "TestEntity_State"));
    const int calls = state != nullptr ? state()->callCount : -1;
    platform::UnloadModule(module);
    return calls;
}

// ---- platform file names -------------------------------------------------------------

struct PlatformNameCase {
    const char* name;
    const char* expected;
};

class PlatformName : public testing::TestWithParam<PlatformNameCase> {};

TEST_P(PlatformName, AppendsTheFileNameToTheOutput) {
    std::string output = "prefix:";
    EXPECT_STREQ(uDll::GetPlatformName(output, GetParam().name),
                 (std::string("prefix:") + GetParam().expected).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlatformName,
    testing::Values(PlatformNameCase{"m", "m.dll"}, PlatformNameCase{"m.dll", "m.dll"},
                    PlatformNameCase{"m.dll.bak", "m.dll.bak"},
                    PlatformNameCase{"m.DLL", "m.DLL.dll"}, PlatformNameCase{".dll", ".dll.dll"},
                    PlatformNameCase{"", ".dll"}, PlatformNameCase{"C:\\t\\m.dll", "C:\\t\\m.dll"},
                    // Only the last path component counts.
                    PlatformNameCase{"C:\\tools.dll\\m", "C:\\tools.dll\\m.dll"},
                    PlatformNameCase{"/tools.dll/m", "/tools.dll/m.dll"},
                    PlatformNameCase{"a.dll/b\\m", "a.dll/b\\m.dll"},
                    PlatformNameCase{"C:\\t\\.dll", "C:\\t\\.dll.dll"}));

TEST(PlatformNameNull, LeavesTheOutputUnchanged) {
    std::string output = "kept";
    EXPECT_STREQ(uDll::GetPlatformName(output, nullptr), "kept");
}

// ---- names handed to the loader --------------------------------------------------------

struct LoadNameCase {
    const char* path;
    const char* moduleName;
};

class LoadName : public testing::TestWithParam<LoadNameCase> {};

TEST_P(LoadName, RemovesDllBeforeLoading) {
    uDll module(nullptr, -1);
    EXPECT_FALSE(module.FindAndLoad(GetParam().path, -1));
    EXPECT_EQ(module.GetModuleName(), GetParam().moduleName);
    EXPECT_EQ(module.GetErrorText(),
              std::string("failed to load ") + GetParam().moduleName + " with error code 126");
    EXPECT_FALSE(module.IsLoaded());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LoadName,
    testing::Values(LoadNameCase{"C:\\t\\m.dll", "C:\\t\\m"},
                    LoadNameCase{"rovikif_missing_m", "rovikif_missing_m"},
                    LoadNameCase{"rovikif_missing_m.DLL", "rovikif_missing_m.DLL"},
                    LoadNameCase{"rovikif_missing_m.dll.dll", "rovikif_missing_m.dll"},
                    LoadNameCase{"a.dllb.dll", "ab.dll"}, LoadNameCase{".dll", ".dll"},
                    // Directories keep their ".dll".
                    LoadNameCase{"C:\\tools.dll\\m.dll", "C:\\tools.dll\\m"},
                    LoadNameCase{"C:\\tools.dll\\m", "C:\\tools.dll\\m"},
                    LoadNameCase{"/tmp/x.dll/b.dll\\m.dll.dll", "/tmp/x.dll/b.dll\\m.dll"}));

TEST(uDllLoad, ModuleInADirectoryNamedLikeAModuleLoads) {
    rovikif_test::TempDirectory directory;
    const std::string tools = directory.Join("tools.dll");
    ASSERT_EQ(platform::MakeDirectory(tools.c_str()), 0);
    const std::string path = rovikif_test::CopyEntity("entity_full", tools, "m");
    uDll module(nullptr, -1);
    EXPECT_TRUE(module.FindAndLoad(path.c_str(), -1)) << module.GetErrorText();
    EXPECT_EQ(module.GetModuleName(), LoaderName(path));
}

TEST(uDllLoad, NullPathChangesNothing) {
    uDll module("named", 4);
    EXPECT_FALSE(module.FindAndLoad(nullptr, 7));
    EXPECT_EQ(module.GetModuleName(), "named");
    EXPECT_EQ(module.GetLoadMode(), 4);
}

TEST(uDllLoad, EmptyPathAttemptsNoLoadAndKeepsTheErrorText) {
    uDll module(nullptr, -1);
    ASSERT_FALSE(module.FindAndLoad("C:\\t\\m.dll", -1));
    const std::string failure = module.GetErrorText();
    EXPECT_FALSE(module.FindAndLoad("", -1));
    EXPECT_EQ(module.GetModuleName(), "");
    EXPECT_EQ(module.GetErrorText(), failure);
}

TEST(uDllLoad, RealModuleLoadsOnceWhateverComesNext) {
    uDll module(nullptr, -1);
    const std::string path = rovikif_test::EntityPath("entity_full");
    ASSERT_TRUE(module.FindAndLoad(path.c_str(), -1)) << module.GetErrorText();
    EXPECT_TRUE(module.IsLoaded());
    EXPECT_EQ(module.GetModuleName(), LoaderName(path));
    EXPECT_EQ(module.GetLoadMode(), 0);

    EXPECT_TRUE(module.FindAndLoad(rovikif_test::EntityPath("entity_no_create").c_str(), 9));
    EXPECT_EQ(module.GetModuleName(), LoaderName(path));
    EXPECT_EQ(module.GetLoadMode(), 0);
    EXPECT_NE(module.GetFunction("CreateSystem"), nullptr);
}

TEST(uDllLoad, ModeIsRecordedUnlessMinusOne) {
    uDll module(nullptr, -1);
    EXPECT_EQ(module.GetLoadMode(), 0);
    module.FindAndLoad("rovikif_missing_m", 5);
    EXPECT_EQ(module.GetLoadMode(), 5);
    module.FindAndLoad("rovikif_missing_m", -1);
    EXPECT_EQ(module.GetLoadMode(), 5);
}

TEST(uDllLoad, FailedLoadLeavesItsTextThroughGetFunction) {
    uDll module(nullptr, -1);
    ASSERT_FALSE(module.FindAndLoad("rovikif_missing_m", -1));
    EXPECT_EQ(module.GetFunction("CreateSystem"), nullptr);
    EXPECT_EQ(module.GetErrorText(), "failed to load rovikif_missing_m with error code 126");
}

TEST(uDllLoad, MissingEntryPointTellsTheErrorCode) {
    uDll module(nullptr, -1);
    ASSERT_TRUE(module.FindAndLoad(rovikif_test::EntityPath("entity_no_create").c_str(), -1));
    EXPECT_EQ(module.GetFunction("CreateSystem"), nullptr);
    EXPECT_EQ(module.GetErrorText(), "GetLastError() returned 127");
    EXPECT_NE(module.GetFunction("ReleaseSystem"), nullptr);
    EXPECT_EQ(module.GetErrorText(), "");
}

// ---- freeing the held module ----------------------------------------------------------
//
// The module is loaded and records a call, so that its instance differs from a fresh one;
// then each case lets go of it in its own way, and a new load finds a fresh instance. Load
// replaces the held module, freeing it only once the new one is loaded.

struct FreeingCase {
    const char* name;
    bool byFindAndLoad; // loaded by FindAndLoad with the host's path; else Load with the name
    // Lets go of the module (destroying the object counts), with the checks of its own.
    std::function<void(std::optional<uDll>& module)> free;
    // Checks on the object after the module was freed; may be empty.
    std::function<void(uDll& module)> afterwards;
};

std::ostream& operator<<(std::ostream& out, const FreeingCase& c) {
    return out << c.name;
}

const FreeingCase kFreeingCases[] = {
    {"UnloadTwiceAndLoadAgain", true,
     [](std::optional<uDll>& module) { EXPECT_TRUE(module->Unload()); },
     [](uDll& module) {
         EXPECT_FALSE(module.Unload());
         EXPECT_FALSE(module.IsLoaded());
         EXPECT_EQ(module.GetFunction("CreateSystem"), nullptr);
         EXPECT_TRUE(module.FindAndLoad(rovikif_test::EntityPath("entity_full").c_str(), -1));
     }},
    {"Destruction", true, [](std::optional<uDll>& module) { module.reset(); }, {}},
    {"AnotherModuleReplacesTheHeldOne",
     false,
     [](std::optional<uDll>& module) {
         ASSERT_TRUE(
             module->Load(LoaderName(rovikif_test::EntityPath("entity_no_create")).c_str(), -1));
         EXPECT_EQ(module->GetFunction("CreateSystem"), nullptr);
     },
     {}},
    {"TheHeldModuleLoadedAgainKeepsItsStateAndIsFreedOnce",
     false,
     [](std::optional<uDll>& module) {
         ASSERT_TRUE(module->Load(LoaderName(rovikif_test::EntityPath("entity_full")).c_str(), -1));
         EXPECT_EQ(CallsRecordedBy(*module), 1);
         EXPECT_TRUE(module->Unload());
     },
     {}},
    {"FailedLoadKeepsTheHeldModule",
     false,
     [](std::optional<uDll>& module) {
         EXPECT_FALSE(module->Load("rovikif_missing_m", -1));
         EXPECT_EQ(module->GetErrorText(), "failed to load rovikif_missing_m with error code 126");
         EXPECT_TRUE(module->IsLoaded());
         EXPECT_EQ(CallsRecordedBy(*module), 1);
         EXPECT_TRUE(module->Unload());
     },
     {}},
};

class ModuleFreed : public testing::TestWithParam<FreeingCase> {};

TEST_P(ModuleFreed, ANewLoadFindsAFreshInstance) {
    const std::string path = rovikif_test::EntityPath("entity_full");
    std::optional<uDll> module(std::in_place, nullptr, -1);
    if (GetParam().byFindAndLoad) {
        ASSERT_TRUE(module->FindAndLoad(path.c_str(), -1));
    } else {
        ASSERT_TRUE(module->Load(LoaderName(path).c_str(), -1));
    }
    RecordACall(*module);
    GetParam().free(module);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(CallsSeenByANewLoad(path), 0) << "the module was not freed";
    if (GetParam().afterwards && module)
        GetParam().afterwards(*module);
}

INSTANTIATE_TEST_SUITE_P(Ways, ModuleFreed, testing::ValuesIn(kFreeingCases),
                         [](const testing::TestParamInfo<FreeingCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(uDllLoad, UnreadableWorkingDirectoryRaisesAndChangesNothing) {
    rovikif_test::TempDirectory directory;
    uDll module("before", 3);
    rovikif_test::LongWorkingDirectory deep(directory.Path());
    if (!deep.Entered())
        GTEST_SKIP() << "this platform refuses a working directory beyond 259 characters";
    EXPECT_TRUE(rovikif_test::Raises<VEKO_KALM::source_utilities_error>(
        [&] { module.FindAndLoad(rovikif_test::EntityPath("entity_full").c_str(), 8); },
        "failed to get current working directory"));
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_EQ(module.GetModuleName(), "before");
    EXPECT_EQ(module.GetLoadMode(), 3);
}

// ---- error-code formatting -------------------------------------------------------------

TEST(FormatErrorCode, ReplacesOrAppends) {
    std::string text = "old";
    EXPECT_STREQ(FormatErrorCode(127, text, false, "GetLastError() returned %d"),
                 "GetLastError() returned 127");
    EXPECT_STREQ(FormatErrorCode(5, text, true, nullptr), "GetLastError() returned 1275");
    EXPECT_STREQ(FormatErrorCode(0xFFFFFFFFu, text, false, nullptr), "-1");
}

TEST(FormatErrorCode, CutsAt1023Characters) {
    std::string text;
    const std::string format = std::string(2000, 'x') + "%d";
    FormatErrorCode(1, text, false, format.c_str());
    EXPECT_EQ(text, std::string(1023, 'x'));
}

} // namespace
