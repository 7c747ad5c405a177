#include "platform/platform.h"
#include "test_entity_control.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace platform = VEKO_KALM::platform;

namespace {

// The module's file name without ".dll": the loader adds its default extension.
std::string WithoutExtension(const std::string& path) {
    return path.substr(0, path.size() - 4);
}

// The file that the loader opens for a host's "<name>.dll".
std::string WithNativeExtension(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    return WithoutExtension(path) + ".so";
#endif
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

// ---- why a load fails ------------------------------------------------------------------

// A module file in a directory of its own, next to the dependency file given (or none).
struct LoadFailureCase {
    const char* name;
    const char* module;     // a test entity variant, or null for a text file
    const char* dependency; // the build of entity_dependency copied beside it, or null
    std::uint32_t error;    // 0: the module loads
};

std::ostream& operator<<(std::ostream& out, const LoadFailureCase& c) {
    return out << c.name;
}

class LoadFailure : public testing::TestWithParam<LoadFailureCase> {};

TEST_P(LoadFailure, ReportsTheWindowsErrorNumber) {
#ifdef _WIN32
    // Windows refuses such a module with 127; Wine, where the Windows tests run, binds the
    // missing import to a stub instead and loads it.
    if (GetParam().error == platform::kErrorProcNotFound)
        GTEST_SKIP() << "Wine loads a module whose import is missing";
#endif
    rovikif_test::TempDirectory directory;
    std::string path = directory.Join("load_failure.dll");
    if (GetParam().module != nullptr)
        path = rovikif_test::CopyEntity(GetParam().module, directory.Path(), "load_failure");
    else
        rovikif_test::WriteFile(WithNativeExtension(path), "this is text, not a module");
    if (GetParam().dependency != nullptr)
        rovikif_test::CopyEntity(GetParam().dependency, directory.Path(), "entity_dependency");
    // Windows looks for a module's dependencies in the working directory, not beside it.
    rovikif_test::WorkingDirectoryChange change(directory.Path());

    platform::ModuleHandle module = platform::LoadModule(WithoutExtension(path).c_str());
    if (GetParam().error == 0) {
        EXPECT_NE(module, nullptr) << "error " << platform::LastErrorCode();
    } else {
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(platform::LastErrorCode(), GetParam().error);
    }
    if (module != nullptr)
        platform::UnloadModule(module);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadFailure,
    testing::Values(LoadFailureCase{"NotAModule", nullptr, nullptr, 193},
                    LoadFailureCase{"DependencyMissing", "entity_needs_dependency", nullptr, 126},
                    LoadFailureCase{"ImportMissing", "entity_needs_dependency",
                                    "entity_dependency_without_value", 127},
                    LoadFailureCase{"DependencyPresent", "entity_needs_dependency",
                                    "entity_dependency", 0}),
    [](const testing::TestParamInfo<LoadFailureCase>& param) {
        return std::string(param.param.name);
    });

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
