#include "platform/platform.h"
#include "test_entity_control.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace platform = VEKO_KALM::platform;

namespace {

// The module's file name without ".dll": the loader adds its default extension.
std::string WithoutExtension(const std::string& path) {
    return path.substr(0, path.size() - 4);
}

TEST(PlatformModules, LoadsFindsAndFreesARealModule) {
    platform::ModuleHandle module =
        platform::LoadModule(WithoutExtension(rovikif_test::EntityPath("entity_full")).c_str());
    ASSERT_NE(module, nullptr) << "error " << platform::LastErrorCode();

    auto reset =
        reinterpret_cast<TestEntity_Reset_fn>(platform::FindEntryPoint(module, "TestEntity_Reset"));
    auto count = reinterpret_cast<TestEntity_CallCount_fn>(
        platform::FindEntryPoint(module, "TestEntity_CallCount"));
    auto create = reinterpret_cast<RovikEntity_CreateSystem_fn>(
        platform::FindEntryPoint(module, "CreateSystem"));
    ASSERT_NE(reset, nullptr);
    ASSERT_NE(count, nullptr);
    ASSERT_NE(create, nullptr);
    reset();
    char* errorText = nullptr;
    EXPECT_EQ(create(1, nullptr, nullptr, &errorText), 0);
    EXPECT_EQ(count(), 1);
    platform::UnloadModule(module);
}

TEST(PlatformModules, LoadsByTheFullFileNameToo) {
    platform::ModuleHandle module =
        platform::LoadModule(rovikif_test::EntityPath("entity_full").c_str());
#ifdef _WIN32
    ASSERT_NE(module, nullptr) << "error " << platform::LastErrorCode();
    platform::UnloadModule(module);
#else
    // On POSIX "<name>.dll" names a file that does not exist: only the extension-less name
    // gets the platform's own.
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorModuleNotFound);
#endif
}

TEST(PlatformModules, MissingModuleReportsModuleNotFound) {
    rovikif_test::TempDirectory directory;
    EXPECT_EQ(platform::LoadModule(directory.Join("no_such_module").c_str()), nullptr);
    EXPECT_EQ(platform::LastErrorCode(), 126u);
}

TEST(PlatformModules, FileThatIsNoModuleIsRefused) {
    rovikif_test::TempDirectory directory;
    const std::string path = directory.Join("not_a_module.dll");
    rovikif_test::WriteFile(path, "this is text, not a module");
    EXPECT_EQ(platform::LoadModule(path.c_str()), nullptr);
    EXPECT_NE(platform::LastErrorCode(), 0u);
}

TEST(PlatformModules, MissingEntryPointReportsProcNotFound) {
    platform::ModuleHandle module = platform::LoadModule(
        WithoutExtension(rovikif_test::EntityPath("entity_no_create")).c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(platform::FindEntryPoint(module, "CreateSystem"), nullptr);
    EXPECT_EQ(platform::LastErrorCode(), 127u);
    EXPECT_NE(platform::FindEntryPoint(module, "ReleaseSystem"), nullptr);
    platform::UnloadModule(module);
}

// The module links RovikIF, whose exports bear entry-point names, and the C library: a
// look-up answers only with what the module itself exports, as GetProcAddress does.
struct OwnExportCase {
    const char* name;
    bool exportedByTheModule;
};

class OwnExports : public testing::TestWithParam<OwnExportCase> {};

TEST_P(OwnExports, AreTheOnlyOnesFound) {
    platform::ModuleHandle module = platform::LoadModule(
        WithoutExtension(rovikif_test::EntityPath("entity_linked_no_create")).c_str());
    ASSERT_NE(module, nullptr) << "error " << platform::LastErrorCode();
    void* address = platform::FindEntryPoint(module, GetParam().name);
    if (GetParam().exportedByTheModule) {
        EXPECT_NE(address, nullptr);
    } else {
        EXPECT_EQ(address, nullptr);
        EXPECT_EQ(platform::LastErrorCode(), 127u);
    }
    platform::UnloadModule(module);
}

INSTANTIATE_TEST_SUITE_P(Names, OwnExports,
                         testing::Values(OwnExportCase{"TestEntity_ProcessorId", true},
                                         OwnExportCase{"ReleaseSystem", true},
                                         OwnExportCase{"CreateSystem", false},
                                         OwnExportCase{"ResetSystem", false},
                                         OwnExportCase{"malloc", false}),
                         [](const testing::TestParamInfo<OwnExportCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
