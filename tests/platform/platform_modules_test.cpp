// The platform's module loader: loads, look-ups, the Windows error numbers and search order.
#include "damaged_module.h"
#include "platform/environment.h"
#include "platform/last_error.h"
#include "platform/module_search_mode.h"
#include "platform/modules.h"
#include "platform/processes.h"
#include "test_entity_control.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace platform = VEKO_KALM::platform;

namespace {

// The separator of PATH's entries.
#ifdef _WIN32
constexpr char kPathSeparator = ';';
#else
constexpr char kPathSeparator = ':';
#endif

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

    auto state =
        reinterpret_cast<TestEntity_State_fn>(platform::FindEntryPoint(module, "TestEntity_State"));
    auto create = reinterpret_cast<RovikEntity_CreateSystem_fn>(
        platform::FindEntryPoint(module, "CreateSystem"));
    ASSERT_NE(state, nullptr);
    ASSERT_NE(create, nullptr);
    state()->callCount = 0;
    char* errorText = nullptr;
    EXPECT_EQ(create(1, nullptr, nullptr, &errorText), 0);
    EXPECT_EQ(state()->callCount, 1);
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

// ---- module files that would take the process down ---------------------------------------

// A damaged copy of a real module (the loader maps the segments of a file cut short and
// faults when it touches them): refused with 193, as the Windows loader refuses a damaged
// image; only a cut in what is never loaded leaves a module that loads.
class DamagedModule : public testing::TestWithParam<rovikif_test::Damage> {};

TEST_P(DamagedModule, IsRefusedAsNotAModule) {
    rovikif_test::TempDirectory directory;
    const std::string file = WithNativeExtension(directory.Join("damaged.dll"));
    if (!rovikif_test::WriteDamagedModule(
            WithNativeExtension(rovikif_test::EntityPath("entity_full")), GetParam(), file))
        GTEST_SKIP() << "no such place in this target's modules";

    platform::ModuleHandle module = platform::LoadModule(file.c_str());
    if (GetParam() == rovikif_test::Damage::kCutInTheUnmappedTail) {
        ASSERT_NE(module, nullptr) << "error " << platform::LastErrorCode();
        EXPECT_NE(platform::FindEntryPoint(module, "CreateSystem"), nullptr);
        platform::UnloadModule(module);
        return;
    }
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorBadModuleFormat);
#ifndef _WIN32
    ASSERT_NE(platform::LastModuleFileProblem(), nullptr);
#endif
    if (module != nullptr)
        platform::UnloadModule(module);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedModule,
                         testing::Values(rovikif_test::Damage::kCutInsideTheHeader,
                                         rovikif_test::Damage::kCutInsideTheSegmentTable,
                                         rovikif_test::Damage::kCutInsideTheFirstSegment,
                                         rovikif_test::Damage::kCutInsideTheLastSegment,
                                         rovikif_test::Damage::kCutInsideTheDynamicSegment,
                                         rovikif_test::Damage::kTableOffsetPastTheEnd,
                                         rovikif_test::Damage::kSegmentOffsetPastTheEnd,
                                         rovikif_test::Damage::kCutInTheUnmappedTail),
                         [](const testing::TestParamInfo<rovikif_test::Damage>& param) {
                             return std::string(rovikif_test::DamageName(param.param));
                         });

TEST(PlatformModules, DirectoryInTheModulesPlaceIsAccessDenied) {
    rovikif_test::TempDirectory directory;
    const std::string path = WithNativeExtension(directory.Join("directory.dll"));
    std::filesystem::create_directory(path);
    EXPECT_EQ(platform::LoadModule(path.c_str()), nullptr);
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorAccessDenied);
}

#ifndef _WIN32
// The loader's own open of a FIFO waits for a writer for ever.
TEST(PlatformModules, FifoInTheModulesPlaceIsRefusedWithoutWaiting) {
    rovikif_test::TempDirectory directory;
    const std::string path = directory.Join("fifo.so");
    ASSERT_TRUE(rovikif_test::MakeFifo(path));
    EXPECT_EQ(platform::LoadModule(path.c_str()), nullptr);
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorBadModuleFormat);
    EXPECT_STREQ(platform::LastModuleFileProblem(), "the path names a FIFO, not a regular file");
}

TEST(PlatformModules, DeviceInTheModulesPlaceIsRefused) {
    EXPECT_EQ(platform::LoadModule("/dev/zero."), nullptr);
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorBadModuleFormat);
    EXPECT_STREQ(platform::LastModuleFileProblem(), "the path names a device, not a regular file");
}
#endif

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

// Printed field by field: GoogleTest's byte dump would read the padding.
void PrintTo(const OwnExportCase& value, std::ostream* out) {
    *out << value.name << (value.exportedByTheModule ? " (the module's own)" : " (elsewhere)");
}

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

// Each load of a module is a reference of its own, as with LoadLibraryA: the module stays
// loaded, and keeps answering with its own exports only, until the last load is freed.
TEST(PlatformModules, EachLoadHoldsTheModuleUntilItsOwnUnload) {
    const std::string name = WithoutExtension(rovikif_test::EntityPath("entity_linked_no_create"));
    platform::ModuleHandle first = platform::LoadModule(name.c_str());
    platform::ModuleHandle second = platform::LoadModule(name.c_str());
    ASSERT_NE(first, nullptr) << "error " << platform::LastErrorCode();
    ASSERT_NE(second, nullptr) << "error " << platform::LastErrorCode();
    reinterpret_cast<TestEntity_State_fn>(platform::FindEntryPoint(first, "TestEntity_State"))()
        ->marked = true;
    platform::UnloadModule(first);

    auto state =
        reinterpret_cast<TestEntity_State_fn>(platform::FindEntryPoint(second, "TestEntity_State"));
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state()->marked);
    EXPECT_NE(platform::FindEntryPoint(second, "ReleaseSystem"), nullptr);
    // The library it links exports a CreateSystem; the module itself does not.
    EXPECT_EQ(platform::FindEntryPoint(second, "CreateSystem"), nullptr);
    EXPECT_EQ(platform::LastErrorCode(), 127u);
    platform::UnloadModule(second);

    // Loaded afresh: the marked instance was freed with the last load.
    platform::ModuleHandle third = platform::LoadModule(name.c_str());
    ASSERT_NE(third, nullptr) << "error " << platform::LastErrorCode();
    EXPECT_FALSE(
        reinterpret_cast<TestEntity_State_fn>(platform::FindEntryPoint(third, "TestEntity_State"))()
            ->marked);
    EXPECT_EQ(platform::FindEntryPoint(third, "CreateSystem"), nullptr);
    platform::UnloadModule(third);
}

// ---- bare names ------------------------------------------------------------------------
//
// A name without a path separator is searched for in the Windows safe-search order. Each
// case uses a module name of its own (with the process id), so that parallel tests never
// meet each other's modules.

enum class Place { ProgramDirectory, LoaderPath, WorkingDirectory, PathDirectory };

// What Places::Put puts instead of a test entity variant: a copy of entity_full cut short
// inside its last segment, which no loader takes (193); a FIFO of the module's name (POSIX).
constexpr const char* kDamaged = "(damaged)";
constexpr const char* kFifo = "(fifo)";

// Copies of test entity modules under one name in the places a bare name is searched in;
// the ones in the program's directory are removed afterwards.
class Places {
  public:
    explicit Places(const std::string& caseName)
        : name_("bare_" + caseName + "_" + std::to_string(platform::CurrentProcessId())) {}
    ~Places() {
        for (const std::string& file : programDirectoryFiles_)
            std::filesystem::remove(file);
    }

    const std::string& Name() const { return name_; }
    std::string Directory(Place place) const {
        switch (place) {
        case Place::ProgramDirectory: {
            const std::string program = rovikif_test::ProgramPath(name_);
            return program.substr(0, program.size() - name_.size() - 1);
        }
        case Place::LoaderPath:
            return loaderPath_.Path();
        case Place::WorkingDirectory:
            return working_.Path();
        case Place::PathDirectory:
            return path_.Path();
        }
        return std::string();
    }

    // Puts a copy of the variant, or what kDamaged or kFifo names, in the place; false when
    // it could not be made.
    bool Put(Place place, const char* variant) {
        if (variant == nullptr)
            return true;
        const std::string file =
            WithNativeExtension(Directory(place) + rovikif_test::Separator() + name_ + ".dll");
        if (place == Place::ProgramDirectory)
            programDirectoryFiles_.push_back(file);
        if (std::strcmp(variant, kDamaged) == 0)
            return rovikif_test::WriteDamagedModule(
                WithNativeExtension(rovikif_test::EntityPath("entity_full")),
                rovikif_test::Damage::kCutInsideTheLastSegment, file);
        if (std::strcmp(variant, kFifo) == 0)
            return rovikif_test::MakeFifo(file);
        rovikif_test::CopyEntity(variant, Directory(place), name_);
        return true;
    }

  private:
    std::string name_;
    rovikif_test::TempDirectory loaderPath_, working_, path_;
    std::vector<std::string> programDirectoryFiles_;
};

// Puts the directory in front of PATH, and restores PATH afterwards.
class PathInFront {
  public:
    explicit PathInFront(const std::string& directory) {
        static char value[32768];
        const std::uint32_t length = platform::GetEnvironmentValue("PATH", value, sizeof value);
        saved_.assign(value, length < sizeof value ? length : 0);
        platform::SetEnvironmentValue("PATH", (directory + kPathSeparator + saved_).c_str());
    }
    ~PathInFront() { platform::SetEnvironmentValue("PATH", saved_.c_str()); }
    PathInFront(const PathInFront&) = delete;
    PathInFront& operator=(const PathInFront&) = delete;

  private:
    std::string saved_;
};

// The module that the search must find is entity_full; entity_no_create (no CreateSystem)
// under the same name in a later place must not be found first.
struct BareNameCase {
    const char* name;
    const char* programDirectory; // the variant put there, or null
    const char* workingDirectory;
    const char* pathDirectory;
};

std::ostream& operator<<(std::ostream& out, const BareNameCase& c) {
    return out << c.name;
}

class BareName : public testing::TestWithParam<BareNameCase> {};

TEST_P(BareName, IsSearchedForInTheWindowsOrder) {
    Places places(GetParam().name);
    places.Put(Place::ProgramDirectory, GetParam().programDirectory);
    places.Put(Place::WorkingDirectory, GetParam().workingDirectory);
    places.Put(Place::PathDirectory, GetParam().pathDirectory);
    rovikif_test::WorkingDirectoryChange change(places.Directory(Place::WorkingDirectory));
    PathInFront path(places.Directory(Place::PathDirectory));

    platform::ModuleHandle module = platform::LoadModule(places.Name().c_str());
    ASSERT_NE(module, nullptr) << "error " << platform::LastErrorCode();
    EXPECT_NE(platform::FindEntryPoint(module, "CreateSystem"), nullptr)
        << "a module from a later place was found first";
    platform::UnloadModule(module);
}

INSTANTIATE_TEST_SUITE_P(
    Places, BareName,
    testing::Values(
        BareNameCase{"ProgramDirectory", "entity_full", nullptr, nullptr},
        BareNameCase{"WorkingDirectory", nullptr, "entity_full", nullptr},
        BareNameCase{"PathDirectory", nullptr, nullptr, "entity_full"},
        BareNameCase{"ProgramDirectoryFirst", "entity_full", "entity_no_create", nullptr},
        BareNameCase{"WorkingDirectoryBeforePath", nullptr, "entity_full", "entity_no_create"}),
    [](const testing::TestParamInfo<BareNameCase>& param) {
        return std::string(param.param.name);
    });

TEST(BareName, FoundNowhereReportsModuleNotFound) {
    EXPECT_EQ(platform::LoadModule("rovikif_bare_name_found_nowhere"), nullptr);
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorModuleNotFound);
}

// LoadLibraryA stops at the first file of the name it finds, even when it cannot load it.
TEST(BareName, DamagedFileFoundEndsTheSearchWithItsError) {
    Places places("DamagedFileEndsTheSearch");
    const std::string damaged =
        WithNativeExtension(places.Directory(Place::WorkingDirectory) + rovikif_test::Separator() +
                            places.Name() + ".dll");
    ASSERT_TRUE(rovikif_test::WriteDamagedModule(
        WithNativeExtension(rovikif_test::EntityPath("entity_full")),
        rovikif_test::Damage::kCutInsideTheLastSegment, damaged));
    places.Put(Place::PathDirectory, "entity_full");
    rovikif_test::WorkingDirectoryChange change(places.Directory(Place::WorkingDirectory));
    PathInFront path(places.Directory(Place::PathDirectory));

    EXPECT_EQ(platform::LoadModule(places.Name().c_str()), nullptr);
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorBadModuleFormat);
}

#ifndef _WIN32
// Only a regular file can be the module: a FIFO of its name is passed over, never opened.
TEST(BareName, FifoOfTheNameIsPassedOver) {
    Places places("FifoIsPassedOver");
    ASSERT_TRUE(rovikif_test::MakeFifo(places.Directory(Place::WorkingDirectory) + "/" +
                                       places.Name() + ".so"));
    places.Put(Place::PathDirectory, "entity_full");
    rovikif_test::WorkingDirectoryChange change(places.Directory(Place::WorkingDirectory));
    PathInFront path(places.Directory(Place::PathDirectory));

    platform::ModuleHandle module = platform::LoadModule(places.Name().c_str());
    ASSERT_NE(module, nullptr) << "error " << platform::LastErrorCode();
    platform::UnloadModule(module);
}
#endif

#ifndef _WIN32
// The loader's default search, the counterpart of the Windows system directories, comes
// between the program's directory and the working directory. The loader reads
// LD_LIBRARY_PATH only at start, so a child process loads the module.
struct LoaderPathCase {
    const char* name;
    const char* programDirectory;
    const char* loaderPath;
    const char* workingDirectory;
};

std::ostream& operator<<(std::ostream& out, const LoaderPathCase& c) {
    return out << c.name;
}

class BareNameThroughTheLoader : public testing::TestWithParam<LoaderPathCase> {};

TEST_P(BareNameThroughTheLoader, IsSearchedForInTheWindowsOrder) {
    Places places(GetParam().name);
    places.Put(Place::ProgramDirectory, GetParam().programDirectory);
    places.Put(Place::LoaderPath, GetParam().loaderPath);
    places.Put(Place::WorkingDirectory, GetParam().workingDirectory);
    const std::string command = "cd '" + places.Directory(Place::WorkingDirectory) +
                                "' && LD_LIBRARY_PATH='" + places.Directory(Place::LoaderPath) +
                                "' '" + rovikif_test::ProgramPath("platform_child") +
                                "' load-module " + places.Name() + " CreateSystem";
    // 0: loaded, with CreateSystem; 1: a module from a later place; 2: not loaded.
    EXPECT_EQ(rovikif_test::RunCommand(command), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Places, BareNameThroughTheLoader,
    testing::Values(LoaderPathCase{"LoaderPath", nullptr, "entity_full", nullptr},
                    LoaderPathCase{"LoaderPathBeforeWorkingDirectory", nullptr, "entity_full",
                                   "entity_no_create"},
                    LoaderPathCase{"ProgramDirectoryBeforeLoaderPath", "entity_full",
                                   "entity_no_create", nullptr}),
    [](const testing::TestParamInfo<LoaderPathCase>& param) {
        return std::string(param.param.name);
    });
#endif

// ---- the search mode: ROVIKIF_MODULE_SEARCH --------------------------------------------
//
// The variable is read once per process, at its first load. ctest runs each case in a
// process of its own, but this binary run by hand runs them all in one, whose first load
// would decide the mode for every later case; so each case loads in a child process
// (platform_child search) that inherits the variable, the working directory and PATH as the
// case sets them. The child's program directory is the build's, where Places puts its
// copies. Wine's LoadLibraryExA honours both flags, for the module and its dependencies, so
// every case shows under Wine as well.

// Sets an environment variable (null removes it) for the child processes started while the
// object lives, and restores the former value afterwards.
class VariableSet {
  public:
    VariableSet(const char* name, const char* value) : name_(name) {
        std::string buffer(32768, '\0');
        const std::uint32_t length = platform::GetEnvironmentValue(
            name, &buffer[0], static_cast<std::uint32_t>(buffer.size()));
        had_ = length != 0 && length < buffer.size();
        if (had_)
            saved_.assign(buffer, 0, length);
        if (value != nullptr)
            platform::SetEnvironmentValue(name, value);
        else
            platform::RemoveEnvironmentValue(name);
    }
    ~VariableSet() {
        if (had_)
            platform::SetEnvironmentValue(name_.c_str(), saved_.c_str());
        else
            platform::RemoveEnvironmentValue(name_.c_str());
    }
    VariableSet(const VariableSet&) = delete;
    VariableSet& operator=(const VariableSet&) = delete;

  private:
    std::string name_;
    std::string saved_;
    bool had_ = false;
};

// Takes platform_child's search steps in a process of its own; the exit status of its last
// load: 0 loaded with the entry point, 1 loaded without it, otherwise the load's error.
int SearchInAChild(const std::vector<std::string>& steps, const char* entryPoint = "CreateSystem") {
    std::vector<std::string> arguments{"search", entryPoint};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    rovikif_test::ChildProcess child(rovikif_test::ProgramPath("platform_child"), arguments);
    return child.Wait();
}

constexpr int kLoaded = 0;
constexpr int kNotFound = static_cast<int>(platform::kErrorModuleNotFound);
constexpr int kNotAModule = static_cast<int>(platform::kErrorBadModuleFormat);

// What is in each place (a variant, kDamaged, kFifo or null), the variable's value (null:
// unset) and what the child's load of the bare name gives. entity_full is the module to be
// found; entity_no_create in a place means that place must not be reached.
struct SearchModeCase {
    const char* name;
    const char* mode;
    const char* programDirectory;
    const char* loaderPath; // LD_LIBRARY_PATH; POSIX rows only
    const char* workingDirectory;
    const char* pathDirectory;
    int outcome;
};

std::ostream& operator<<(std::ostream& out, const SearchModeCase& c) {
    return out << c.name;
}

class SearchMode : public testing::TestWithParam<SearchModeCase> {};

TEST_P(SearchMode, FindsABareNameOnlyInItsPlaces) {
    const SearchModeCase& c = GetParam();
    Places places(std::string("Mode") + c.name);
    ASSERT_TRUE(places.Put(Place::ProgramDirectory, c.programDirectory));
    ASSERT_TRUE(places.Put(Place::LoaderPath, c.loaderPath));
    ASSERT_TRUE(places.Put(Place::WorkingDirectory, c.workingDirectory));
    ASSERT_TRUE(places.Put(Place::PathDirectory, c.pathDirectory));
    rovikif_test::WorkingDirectoryChange change(places.Directory(Place::WorkingDirectory));
    PathInFront path(places.Directory(Place::PathDirectory));
    VariableSet mode("ROVIKIF_MODULE_SEARCH", c.mode);
#ifndef _WIN32
    // The loader reads LD_LIBRARY_PATH when the child starts.
    VariableSet loaderPath("LD_LIBRARY_PATH", places.Directory(Place::LoaderPath).c_str());
#endif

    EXPECT_EQ(SearchInAChild({places.Name()}), c.outcome);
}

// What search_host wrote: the file the host tools' search found, where the safe search left it
// out, the file the library loaded.
struct HostSearch {
    std::string found;   // empty: not found
    std::string outside; // "PLACE: FILE", or empty
    std::string loaded;  // empty: not loaded
};

HostSearch SearchAsAHost(const std::string& name) {
    rovikif_test::TempDirectory directory;
    const std::string report = directory.Join("report.txt");
    rovikif_test::ChildProcess child(rovikif_test::ProgramPath("search_host"), {name, report});
    HostSearch search;
    if (child.Wait() != 0)
        return search;
    std::istringstream lines(rovikif_test::ReadTextFile(report));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("found ", 0) == 0)
            search.found = line.substr(6);
        else if (line.rfind("outside ", 0) == 0)
            search.outside = line.substr(8);
        else if (line.rfind("loaded ", 0) == 0)
            search.loaded = line.substr(7);
    }
    return search;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// rovik check's search of a module file and the library's load of the name follow one mode:
// the file found is the one the library loads, nothing is found where nothing loads, and what
// the safe search leaves out is named, in a host whose own run path (on Linux) names the
// working directory.
TEST_P(SearchMode, IsTheHostToolsSearchToo) {
    const SearchModeCase& c = GetParam();
    Places places(std::string("Host") + c.name);
    ASSERT_TRUE(places.Put(Place::ProgramDirectory, c.programDirectory));
    ASSERT_TRUE(places.Put(Place::LoaderPath, c.loaderPath));
    ASSERT_TRUE(places.Put(Place::WorkingDirectory, c.workingDirectory));
    ASSERT_TRUE(places.Put(Place::PathDirectory, c.pathDirectory));
    rovikif_test::WorkingDirectoryChange change(places.Directory(Place::WorkingDirectory));
    PathInFront path(places.Directory(Place::PathDirectory));
    VariableSet mode("ROVIKIF_MODULE_SEARCH", c.mode);
#ifndef _WIN32
    VariableSet loaderPath("LD_LIBRARY_PATH", places.Directory(Place::LoaderPath).c_str());
#endif

    const HostSearch search = SearchAsAHost(places.Name());
    EXPECT_EQ(!search.found.empty(), c.outcome != kNotFound) << search.found;
    EXPECT_EQ(!search.loaded.empty(), c.outcome == kLoaded) << search.loaded;
    if (!search.loaded.empty()) {
        EXPECT_TRUE(SameFile(search.found, search.loaded))
            << "found " << search.found << ", loaded " << search.loaded;
    }
    const bool safe = c.mode != nullptr && std::strcmp(c.mode, "safe") == 0;
    std::string outside;
    if (safe && c.outcome == kNotFound && c.workingDirectory != nullptr)
        outside = "the working directory: " + places.Directory(Place::WorkingDirectory);
    else if (safe && c.outcome == kNotFound && c.pathDirectory != nullptr)
        outside = "PATH: " + places.Directory(Place::PathDirectory);
    EXPECT_EQ(search.outside.substr(0, outside.size()), outside);
    EXPECT_EQ(search.outside.empty(), outside.empty()) << search.outside;
}

const SearchModeCase kSearchModeCases[] = {
    SearchModeCase{"Safe_ProgramDirectory", "safe", "entity_full", nullptr, nullptr, nullptr,
                   kLoaded},
    SearchModeCase{"Safe_ProgramDirectoryBeforeTheOthers", "safe", "entity_full", nullptr,
                   "entity_no_create", "entity_no_create", kLoaded},
    SearchModeCase{"Safe_WorkingDirectoryOnly", "safe", nullptr, nullptr, "entity_full", nullptr,
                   kNotFound},
    SearchModeCase{"Safe_PathDirectoryOnly", "safe", nullptr, nullptr, nullptr, "entity_full",
                   kNotFound},
    SearchModeCase{"Safe_WorkingAndPathDirectories", "safe", nullptr, nullptr, "entity_full",
                   "entity_full", kNotFound},
    // A damaged file found still ends the search with its error.
    SearchModeCase{"Safe_DamagedFileInTheProgramDirectory", "safe", kDamaged, nullptr,
                   "entity_full", "entity_full", kNotAModule},
#ifndef _WIN32
    // The loader's default stays in the safe search, after the program's directory;
    // only a regular file ends a step.
    SearchModeCase{"Safe_LoaderPath", "safe", nullptr, "entity_full", "entity_no_create", nullptr,
                   kLoaded},
    SearchModeCase{"Safe_ProgramDirectoryBeforeLoaderPath", "safe", "entity_full",
                   "entity_no_create", nullptr, nullptr, kLoaded},
    SearchModeCase{"Safe_FifoInTheProgramDirectoryIsPassedOver", "safe", kFifo, "entity_full",
                   nullptr, nullptr, kLoaded},
    SearchModeCase{"Safe_DamagedFileBeforeLoaderPath", "safe", kDamaged, "entity_full", nullptr,
                   nullptr, kNotAModule},
#endif
    // Unset, or any other value: the old order, working directory and PATH included.
    SearchModeCase{"Unset_WorkingDirectory", nullptr, nullptr, nullptr, "entity_full", nullptr,
                   kLoaded},
    SearchModeCase{"Unset_PathDirectory", nullptr, nullptr, nullptr, nullptr, "entity_full",
                   kLoaded},
    SearchModeCase{"Unset_WorkingDirectoryBeforePath", nullptr, nullptr, nullptr, "entity_full",
                   "entity_no_create", kLoaded},
    SearchModeCase{"OtherValue_WorkingDirectory", "1", nullptr, nullptr, "entity_full", nullptr,
                   kLoaded},
    SearchModeCase{"CapitalisedValue_PathDirectory", "SAFE", nullptr, nullptr, nullptr,
                   "entity_full", kLoaded}};

INSTANTIATE_TEST_SUITE_P(Modes, SearchMode, testing::ValuesIn(kSearchModeCases),
                         [](const testing::TestParamInfo<SearchModeCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- PATH's directories, the last place of the search --------------------------------
//
// PATH's value ('|' for the platform's separator, null: unset) and the directories searched,
// in order.
struct PathDirectoriesCase {
    const char* name;
    const char* value;
    std::vector<std::string> directories;
};

std::ostream& operator<<(std::ostream& out, const PathDirectoriesCase& c) {
    return out << c.name;
}

class PathDirectories : public testing::TestWithParam<PathDirectoriesCase> {};

TEST_P(PathDirectories, AreItsEntriesInOrderWithoutTheEmptyOnes) {
    const PathDirectoriesCase& c = GetParam();
    std::string value = c.value != nullptr ? c.value : "";
    for (char& character : value) {
        if (character == '|')
            character = kPathSeparator;
    }
    VariableSet path("PATH", c.value != nullptr ? value.c_str() : nullptr);
    EXPECT_EQ(platform::PathDirectories(), c.directories);
}

// An entry longer than any path: the value is read whole, however long.
const std::string kLongEntry(5000, 'd');
const std::string kWithALongEntry = "x|" + kLongEntry + "|y";

INSTANTIATE_TEST_SUITE_P(
    Values, PathDirectories,
    testing::Values(PathDirectoriesCase{"Unset", nullptr, {}}, PathDirectoriesCase{"Empty", "", {}},
                    PathDirectoriesCase{"OneDirectory", "first", {"first"}},
                    PathDirectoriesCase{"InTheirOrder", "b|a|c", {"b", "a", "c"}},
                    PathDirectoriesCase{"EmptyEntriesSkipped", "|a||b|", {"a", "b"}},
                    PathDirectoriesCase{"OnlySeparators", "|||", {}},
                    PathDirectoriesCase{"SpacesKept", " a |b c", {" a ", "b c"}},
                    PathDirectoriesCase{
                        "LongEntry", kWithALongEntry.c_str(), {"x", kLongEntry, "y"}}),
    [](const testing::TestParamInfo<PathDirectoriesCase>& param) {
        return std::string(param.param.name);
    });

// A name with a path separator is loaded as given in safe mode: a full path anywhere, a
// relative one from the working directory.
struct PathCase {
    const char* name;
    bool relative;
};

std::ostream& operator<<(std::ostream& out, const PathCase& c) {
    return out << c.name;
}

class SafeSearchOfAPath : public testing::TestWithParam<PathCase> {};

TEST_P(SafeSearchOfAPath, LoadsItAsGiven) {
    Places places(std::string("Path") + GetParam().name);
    rovikif_test::TempDirectory elsewhere;
    const std::string directory =
        GetParam().relative ? places.Directory(Place::WorkingDirectory) : elsewhere.Path();
    const std::string module = rovikif_test::CopyEntity("entity_full", directory, places.Name());
    rovikif_test::WorkingDirectoryChange change(places.Directory(Place::WorkingDirectory));
    VariableSet mode("ROVIKIF_MODULE_SEARCH", "safe");

    const std::string name = GetParam().relative
                                 ? std::string(".") + rovikif_test::Separator() + places.Name()
                                 : WithoutExtension(module);
    EXPECT_EQ(SearchInAChild({name}), kLoaded);
}

INSTANTIATE_TEST_SUITE_P(Names, SafeSearchOfAPath,
                         testing::Values(PathCase{"FullPath", false},
                                         PathCase{"RelativeToTheWorkingDirectory", true}),
                         [](const testing::TestParamInfo<PathCase>& param) {
                             return std::string(param.param.name);
                         });

// A module whose dependency lies only in the working directory. Windows looks for a
// module's dependencies in the working directory in its default search, not with the safe
// flags; a module loaded by its path gets the default search in either mode. The POSIX
// loader never looks there (the module's run path is its own directory).
struct DependencyCase {
    const char* name;
    const char* mode;
    bool byPath; // the module in a directory of its own, named by its full path
    int onWindows;
    int onPosix;
};

std::ostream& operator<<(std::ostream& out, const DependencyCase& c) {
    return out << c.name;
}

class DependencyInTheWorkingDirectory : public testing::TestWithParam<DependencyCase> {};

TEST_P(DependencyInTheWorkingDirectory, IsFoundOnlyByTheDefaultWindowsSearch) {
    const DependencyCase& c = GetParam();
    Places places(std::string("Dependency") + c.name);
    rovikif_test::TempDirectory elsewhere;
    std::string name = places.Name();
    if (c.byPath)
        name = WithoutExtension(
            rovikif_test::CopyEntity("entity_needs_dependency", elsewhere.Path(), places.Name()));
    else
        ASSERT_TRUE(places.Put(Place::ProgramDirectory, "entity_needs_dependency"));
    rovikif_test::CopyEntity("entity_dependency", places.Directory(Place::WorkingDirectory),
                             "entity_dependency");
    rovikif_test::WorkingDirectoryChange change(places.Directory(Place::WorkingDirectory));
    VariableSet mode("ROVIKIF_MODULE_SEARCH", c.mode);

#ifdef _WIN32
    EXPECT_EQ(SearchInAChild({name}), c.onWindows);
#else
    EXPECT_EQ(SearchInAChild({name}), c.onPosix);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DependencyInTheWorkingDirectory,
    testing::Values(DependencyCase{"Unset_BareName", nullptr, false, kLoaded, kNotFound},
                    DependencyCase{"Safe_BareName", "safe", false, kNotFound, kNotFound},
                    DependencyCase{"Safe_FullPath", "safe", true, kLoaded, kNotFound}),
    [](const testing::TestParamInfo<DependencyCase>& param) {
        return std::string(param.param.name);
    });

// The mode is the variable's value at the process's first load, whatever the process sets
// afterwards: the module is only in the working directory, the child changes the variable
// (after a first load by full path, or before any load) and then loads the bare name.
struct ReadOnceCase {
    const char* name;
    const char* atStart;  // the variable when the child starts (null: unset)
    bool loadFirst;       // a load by full path before the change
    const char* changeTo; // the value set (empty: removed)
    int outcome;
};

std::ostream& operator<<(std::ostream& out, const ReadOnceCase& c) {
    return out << c.name;
}

class SearchModeVariable : public testing::TestWithParam<ReadOnceCase> {};

TEST_P(SearchModeVariable, IsReadAtTheFirstLoadOnly) {
    const ReadOnceCase& c = GetParam();
    Places places(std::string("ReadOnce") + c.name);
    ASSERT_TRUE(places.Put(Place::WorkingDirectory, "entity_full"));
    rovikif_test::WorkingDirectoryChange change(places.Directory(Place::WorkingDirectory));
    VariableSet mode("ROVIKIF_MODULE_SEARCH", c.atStart);

    std::vector<std::string> steps;
    if (c.loadFirst)
        steps.push_back(WithoutExtension(rovikif_test::EntityPath("entity_full")));
    steps.push_back(std::string("ROVIKIF_MODULE_SEARCH=") + c.changeTo);
    steps.push_back(places.Name());
    EXPECT_EQ(SearchInAChild(steps), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SearchModeVariable,
    testing::Values(ReadOnceCase{"SetBeforeTheFirstLoad", nullptr, false, "safe", kNotFound},
                    ReadOnceCase{"SetAfterTheFirstLoad", nullptr, true, "safe", kLoaded},
                    ReadOnceCase{"RemovedBeforeTheFirstLoad", "safe", false, "", kLoaded},
                    ReadOnceCase{"RemovedAfterTheFirstLoad", "safe", true, "", kNotFound}),
    [](const testing::TestParamInfo<ReadOnceCase>& param) {
        return std::string(param.param.name);
    });

// The system's own modules stay reachable by a bare name in safe mode: the system
// directory on Windows, the loader's default directories on POSIX.
TEST(SafeSearch, StillFindsASystemModule) {
    VariableSet mode("ROVIKIF_MODULE_SEARCH", "safe");
#ifdef _WIN32
    EXPECT_EQ(SearchInAChild({"version"}, "GetFileVersionInfoA"), kLoaded);
#else
    EXPECT_EQ(SearchInAChild({"libm.so.6"}, "cos"), kLoaded);
#endif
}

} // namespace
