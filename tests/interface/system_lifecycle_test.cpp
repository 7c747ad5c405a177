// CreateSystem, CreateSystemFromPath and ReleaseSystem against the test entity modules.
#include "rovikif/rovikif.h"

#include "allocation_counter.h"
#include "damaged_exports.h"
#include "damaged_module.h"
#include "entity_module.h"
#include "library_host.h"
#include "long_directory.h"
#include "process_footprint.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using rovikif_test::EntityModule;
using rovikif_test::kNoCreateSystem;
using rovikif_test::kUnavailable;
using rovikif_test::LibraryErrorText;
using rovikif_test::NativeFile;

namespace {

// Each test runs in a process of its own, so the library starts from its load-time state.

long long AsArgument(const void* pointer) {
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(pointer));
}

// ---- the two creation exports ------------------------------------------------------------

// Every creation test runs through both creation exports: the path as a standard string and
// as a C text.
using CreateFn = int (*)(int systemId, const std::string& modulePath, void* hostData1,
                         void* hostData2, char** errorText);

struct CreationEntry {
    const char* name;
    CreateFn create;
    bool takesANullPath;
};

std::ostream& operator<<(std::ostream& out, const CreationEntry& entry) {
    return out << entry.name;
}

const CreationEntry kCreationEntries[] = {
    {"CreateSystem",
     [](int systemId, const std::string& modulePath, void* hostData1, void* hostData2,
        char** errorText) {
         return CreateSystem(systemId, modulePath, hostData1, hostData2, errorText);
     },
     false},
    {"CreateSystemFromPath",
     [](int systemId, const std::string& modulePath, void* hostData1, void* hostData2,
        char** errorText) {
         return CreateSystemFromPath(systemId, modulePath.c_str(), hostData1, hostData2, errorText);
     },
     true},
};

const CreationEntry& EntryOf(const CreationEntry& entry) {
    return entry;
}
template <typename Case> const CreationEntry& EntryOf(const std::tuple<CreationEntry, Case>& p) {
    return std::get<0>(p);
}

// A test whose parameter is a creation export, alone or with a case of its own.
template <typename Param> class ThroughCreationExport : public testing::TestWithParam<Param> {
  protected:
    int Create(int systemId, const std::string& modulePath, void* hostData1, void* hostData2,
               char** errorText) const {
        return EntryOf(this->GetParam())
            .create(systemId, modulePath, hostData1, hostData2, errorText);
    }
};

std::string EntryName(const testing::TestParamInfo<CreationEntry>& param) {
    return param.param.name;
}

// "<export>_<case>" for a test with cases of its own.
template <typename Case>
std::string EntryAndCaseName(const testing::TestParamInfo<std::tuple<CreationEntry, Case>>& param) {
    return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
}

class Creation : public ThroughCreationExport<CreationEntry> {};
INSTANTIATE_TEST_SUITE_P(Exports, Creation, testing::ValuesIn(kCreationEntries), EntryName);

TEST(ReleaseSystem, UnknownSystemHandsOutTheEmptyMessageText) {
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(ReleaseSystem(42, &text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(text, LibraryErrorText());
    EXPECT_EQ(ReleaseSystem(42, &text), 1);
}

TEST_P(Creation, PassesTheModuleItsArgumentsAndResult) {
    EntityModule entity("entity_full");
    entity.SetResult("CreateSystem", 42);
    int host1 = 0, host2 = 0;
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(Create(7, entity.Path(), &host1, &host2, &text), 42);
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

TEST_P(Creation, SecondCreationReusesTheLoadedModule) {
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(Create(6, entity.Path(), nullptr, nullptr, &text), 0);
    entity.SetResult("CreateSystem", 11);
    // Another path: had it been loaded, its missing CreateSystem would answer 1.
    EntityModule other("entity_no_create");
    EXPECT_EQ(Create(6, other.Path(), nullptr, nullptr, &text), 11);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(entity.CallCount(), 2);
}

// The systems of one module share its load: each creation holds it once more, each release
// lets go once; the module stays for the systems left and is freed with the last.
TEST(CreateSystem, SystemsOfOneModuleKeepItUntilTheLastRelease) {
    char* text = nullptr;
    {
        EntityModule entity("entity_full");
        entity.Mark();
        ASSERT_EQ(CreateSystem(40, entity.Path(), nullptr, nullptr, &text), 0);
        ASSERT_EQ(CreateSystem(41, entity.Path(), nullptr, nullptr, &text), 0);
    }
    EXPECT_EQ(ReleaseSystem(40, &text), 40);
    EXPECT_EQ(GetCurrentState(40, 0, &text), 0);
    EXPECT_EQ(text, LibraryErrorText());
    {
        EntityModule entity("entity_full");
        EXPECT_TRUE(entity.IsMarked());
        entity.SetResult("GetCurrentState", 9);
        EXPECT_EQ(GetCurrentState(41, 0, &text), 9);
        EXPECT_EQ(text, nullptr);
    }
    EXPECT_EQ(ReleaseSystem(41, &text), 41);
    EntityModule reloaded("entity_full");
    EXPECT_FALSE(reloaded.IsMarked());
}

// A module that links the library, whose exports bear the entry points' names: two systems
// share the module, and each look-up still finds only the module's own exports.
TEST(ReleaseSystem, SystemsOfALinkingModuleFindOnlyItsOwnExports) {
    EntityModule entity("entity_linked_create_only");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(42, entity.Path(), nullptr, nullptr, &text), 0);
    ASSERT_EQ(CreateSystem(43, entity.Path(), nullptr, nullptr, &text), 0);
    // Without a ReleaseSystem of its own the module stays created.
    EXPECT_EQ(ReleaseSystem(42, &text), 0);
    EXPECT_EQ(ReleaseSystem(43, &text), 0);
    // A missing entry point answers 0 without a text, unlike a system without a module.
    text = reinterpret_cast<char*>(1);
    EXPECT_EQ(GetCurrentState(43, 0, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(entity.CallCount(), 2);
}

// Systems created in any order, negative ids and the extremes among them, each reach their
// own creation; removals between look-ups move the others, who still answer for themselves.
TEST(Registry, EverySystemReachesItsOwnEntryWhateverWasCreatedOrReleased) {
    EntityModule first("entity_full");
    EntityModule second("entity_release_rovik_only");
    const std::vector<int> ids = {17, -3, INT32_MAX, 0, 5, INT32_MIN, 16, 18, -4, 1000};
    char* text = nullptr;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const EntityModule& entity = i % 2 == 0 ? first : second;
        ASSERT_EQ(CreateSystem(ids[i], entity.Path(), nullptr, nullptr, &text), 0) << ids[i];
    }
    // The module passes the system id on, so the last call shows which system answered.
    auto answers = [&](int id) {
        const EntityModule& entity =
            (std::find(ids.begin(), ids.end(), id) - ids.begin()) % 2 == 0 ? first : second;
        const int before = entity.CallCount();
        GetCurrentState(id, 0, &text);
        const auto calls = entity.Calls();
        return entity.CallCount() == before + 1 && calls.back().entryPoint == "GetCurrentState" &&
               calls.back().arguments[0] == id;
    };
    for (int id : ids)
        EXPECT_TRUE(answers(id)) << id;
    std::vector<int> created = ids;
    for (int released : {16, INT32_MIN, 1000}) {
        EXPECT_TRUE(answers(17));
        EXPECT_TRUE(answers(released));
        EXPECT_EQ(ReleaseSystem(released, &text), released);
        EXPECT_EQ(GetCurrentState(released, 0, &text), 0);
        EXPECT_EQ(text, LibraryErrorText());
        created.erase(std::find(created.begin(), created.end(), released));
        for (int id : created) {
            EXPECT_TRUE(answers(id)) << id << " after releasing " << released;
        }
    }
    for (int unknown : {15, 19, INT32_MAX - 1, -5})
        EXPECT_EQ(GetCurrentState(unknown, 0, &text), 0) << unknown;
}

// ---- creations that load no module -------------------------------------------------------

// A creation that loads no module: the path names no module file, or nothing at all, or the
// library fails before it loads one. Each is answered as a module that cannot be loaded.
struct UnloadableCase {
    const char* name;
    // Makes the fixture in the directory; returns the path a host would pass.
    std::function<std::string(const rovikif_test::TempDirectory&)> make;
    // The test entity module the path names, held to show that it receives no call; or null.
    const char* heldVariant = nullptr;
    // The creation runs in a working directory of more than 259 characters.
    bool deepWorkingDirectory = false;
    // A null path in place of the one made (CreateSystemFromPath alone takes one).
    bool nullPath = false;
};

std::ostream& operator<<(std::ostream& out, const UnloadableCase& c) {
    return out << c.name;
}

std::string NoPath(const rovikif_test::TempDirectory&) {
    return std::string();
}

const UnloadableCase kUnloadableCases[] = {
    {"NotAModule",
     [](const rovikif_test::TempDirectory& directory) {
         const std::string path = directory.Join("text.dll");
         rovikif_test::WriteFile(NativeFile(path), "this is text, not a module");
         return path;
     }},
    {"DirectoryInItsPlace",
     [](const rovikif_test::TempDirectory& directory) {
         const std::string path = directory.Join("directory.dll");
         std::filesystem::create_directory(NativeFile(path));
         return path;
     }},
    {"PathThroughAFile",
     [](const rovikif_test::TempDirectory& directory) {
         rovikif_test::WriteFile(directory.Join("file"), "a file, not a directory");
         return directory.Join("file") + rovikif_test::Separator() + "entity.dll";
     }},
    // Windows looks for the dependency beside the program, in the system, the working
    // directory and PATH, Linux beside the module: it is in none of them.
    {"DependencyMissing",
     [](const rovikif_test::TempDirectory& directory) {
         return rovikif_test::CopyEntity("entity_needs_dependency", directory.Path(), "needs");
     }},
    // Longer than a short string holds, so that a copy kept of it would be an allocation.
    {"Missing",
     [](const rovikif_test::TempDirectory& directory) {
         return directory.Join("a-module-path-longer-than-a-short-string.dll");
     }},
    // No load is attempted.
    {"EmptyPath", NoPath},
    // Answered as an empty path.
    {"NullPath", NoPath, nullptr, false, true},
    // The working directory cannot be read: the library fails before it loads anything.
    {"UnreadableWorkingDirectory",
     [](const rovikif_test::TempDirectory&) { return rovikif_test::EntityPath("entity_full"); },
     "entity_full", true},
};

// Every case through both creation exports, a null path through the one that takes it.
std::vector<std::tuple<CreationEntry, UnloadableCase>> UnloadableCasesThroughTheExports() {
    std::vector<std::tuple<CreationEntry, UnloadableCase>> cases;
    for (const CreationEntry& entry : kCreationEntries) {
        for (const UnloadableCase& c : kUnloadableCases) {
            if (!c.nullPath || entry.takesANullPath)
                cases.emplace_back(entry, c);
        }
    }
    return cases;
}

class UnloadableModule : public ThroughCreationExport<std::tuple<CreationEntry, UnloadableCase>> {
  protected:
    void SetUp() override {
        path_ = Case().make(directory_);
        if (Case().heldVariant != nullptr)
            held_.emplace(Case().heldVariant);
        if (Case().deepWorkingDirectory) {
            deep_.emplace(directory_.Path());
            if (!deep_->Entered())
                GTEST_SKIP() << "this platform refuses a working directory beyond 259 characters";
        }
    }

    const UnloadableCase& Case() const { return std::get<1>(GetParam()); }

    // One creation of the system from the case's path.
    int Attempt(int systemId, char** text) const {
        if (Case().nullPath)
            return CreateSystemFromPath(systemId, nullptr, nullptr, nullptr, text);
        return Create(systemId, path_, nullptr, nullptr, text);
    }

    const EntityModule* Held() const { return held_ ? &*held_ : nullptr; }

  private:
    rovikif_test::TempDirectory directory_;
    std::string path_;
    std::optional<EntityModule> held_;
    std::optional<rovikif_test::LongWorkingDirectory> deep_;
};

TEST_P(UnloadableModule, IsAnsweredAsAModuleThatCannotBeLoaded) {
    char* text = nullptr;
    EXPECT_EQ(Attempt(25, &text), 1);
    ASSERT_EQ(text, LibraryErrorText());
    EXPECT_EQ(std::string(text), kUnavailable);
    EXPECT_EQ(std::strlen(text), 79u);
    // Not created: its forwarders and its release give the not-loaded answers.
    EXPECT_EQ(ResetSystem(25, &text), 1);
    EXPECT_EQ(ReleaseSystem(25, &text), 1);
    if (Held() != nullptr) {
        EXPECT_EQ(Held()->CallCount(), 0);
    }
}

// No entry is left behind: after a first attempt has set up what a process keeps, a second
// holds no memory.
class UnloadableModuleMemory : public rovikif_test::CountingAllocations<UnloadableModule> {};

TEST_P(UnloadableModuleMemory, HoldsNoMemoryAfterwards) {
    ExpectTheSecondHoldsNothing([&](int run) {
        char* text = nullptr;
        EXPECT_EQ(Attempt(18 + run, &text), 1);
    });
}

INSTANTIATE_TEST_SUITE_P(Files, UnloadableModule,
                         testing::ValuesIn(UnloadableCasesThroughTheExports()),
                         EntryAndCaseName<UnloadableCase>);
INSTANTIATE_TEST_SUITE_P(Files, UnloadableModuleMemory,
                         testing::ValuesIn(UnloadableCasesThroughTheExports()),
                         EntryAndCaseName<UnloadableCase>);

// ---- module files that would take the host down ------------------------------------------

// A module file that the loader would fault or wait on, or that is RovikIF itself: answered
// as a module that cannot be loaded, while a system created before goes on working.
struct HarmfulCase {
    const char* name;
    // Makes the file in the directory; returns the path a host would pass, or empty when
    // the case does not apply to this target.
    std::function<std::string(const rovikif_test::TempDirectory&)> make;
};

std::ostream& operator<<(std::ostream& out, const HarmfulCase& c) {
    return out << c.name;
}

HarmfulCase Damaged(const char* name, rovikif_test::Damage damage) {
    return {name, [damage](const rovikif_test::TempDirectory& directory) {
                const std::string path = directory.Join("damaged.dll");
                return rovikif_test::WriteDamagedModule(
                           NativeFile(rovikif_test::EntityPath("entity_full")), damage,
                           NativeFile(path))
                           ? path
                           : std::string();
            }};
}

const HarmfulCase kHarmfulCases[] = {
    Damaged("CutInsideTheHeader", rovikif_test::Damage::kCutInsideTheHeader),
    Damaged("CutInsideTheSegmentTable", rovikif_test::Damage::kCutInsideTheSegmentTable),
    Damaged("CutInsideTheFirstSegment", rovikif_test::Damage::kCutInsideTheFirstSegment),
    Damaged("CutInsideTheLastSegment", rovikif_test::Damage::kCutInsideTheLastSegment),
    Damaged("CutInsideTheDynamicSegment", rovikif_test::Damage::kCutInsideTheDynamicSegment),
    Damaged("TableOffsetPastTheEnd", rovikif_test::Damage::kTableOffsetPastTheEnd),
    Damaged("SegmentOffsetPastTheEnd", rovikif_test::Damage::kSegmentOffsetPastTheEnd),
    {"Directory",
     [](const rovikif_test::TempDirectory& directory) {
         const std::string path = directory.Join("directory.dll");
         std::filesystem::create_directory(NativeFile(path));
         return path;
     }},
    {"Fifo",
     [](const rovikif_test::TempDirectory& directory) {
         const std::string path = directory.Join("fifo.dll");
         return rovikif_test::MakeFifo(NativeFile(path)) ? path : std::string();
     }},
    {"TheLibraryItself",
     [](const rovikif_test::TempDirectory&) { return rovikif_test::LibraryPath(); }},
    {"ACopyOfTheLibrary",
     [](const rovikif_test::TempDirectory& directory) {
         const std::string path = directory.Join("library_copy.dll");
         std::filesystem::copy_file(rovikif_test::LibraryPath(), NativeFile(path));
         return path;
     }},
};

class HarmfulModuleFile : public ThroughCreationExport<std::tuple<CreationEntry, HarmfulCase>> {};

TEST_P(HarmfulModuleFile, IsAnsweredAsAModuleThatCannotBeLoaded) {
    const HarmfulCase& harmful = std::get<1>(GetParam());
    EntityModule otherModule("entity_full");
    otherModule.SetResult("ResetSystem", 17);
    rovikif_test::CreatedSystem other(31, otherModule.Path());
    ASSERT_TRUE(other.Succeeded());

    rovikif_test::TempDirectory directory;
    const std::string path = harmful.make(directory);
    if (path.empty())
        GTEST_SKIP() << "no such file on this target";
    char* text = nullptr;
    EXPECT_EQ(Create(25, path, nullptr, nullptr, &text), 1);
    EXPECT_EQ(text, LibraryErrorText());
    EXPECT_EQ(std::string(text), kUnavailable);
    EXPECT_EQ(ResetSystem(25, &text), 1);
    EXPECT_EQ(ReleaseSystem(25, &text), 1);
    // A second instance of the library is freed at once.
    if (std::string(harmful.name) == "ACopyOfTheLibrary") {
        EXPECT_FALSE(rovikif_test::ModuleIsLoaded(path));
    }

    EXPECT_EQ(ResetSystem(31, &text), 17);
    EXPECT_EQ(other.Release(), 31);
}

INSTANTIATE_TEST_SUITE_P(Files, HarmfulModuleFile,
                         testing::Combine(testing::ValuesIn(kCreationEntries),
                                          testing::ValuesIn(kHarmfulCases)),
                         EntryAndCaseName<HarmfulCase>);

// A module whose export tables are damaged where the loader never looks (it reads them only to
// resolve symbols, so the module loads): RovikIF finds no CreateSystem in it and answers as
// for a module without one, unloads it, and another system goes on working. On Linux the
// library's own look-up, bounded by the module's segments and by the length of a hash chain,
// finds nothing instead of reading past the module or walking a looping chain for ever; on
// Windows GetProcAddress, a binary search over the names, misses CreateSystem in a table
// whose names are out of order although the table still lists it (ELF symbols are found
// through their hash table, in no order).
struct DamagedTableCase {
    const char* name;
    const char* module; // the test entity damaged
    rovikif_test::ExportDamage damage;
    bool onWindows; // the case's target: Windows, or else Linux
};

std::ostream& operator<<(std::ostream& out, const DamagedTableCase& c) {
    return out << c.name;
}

const DamagedTableCase kDamagedTableCases[] = {
    {"HashTablePastItsSegment", "entity_full", rovikif_test::ExportDamage::kNameCountPastTheTable,
     false},
    {"StringTableOneBytePastItsSegment", "entity_full",
     rovikif_test::ExportDamage::kStringsOneBytePastTheSegment, false},
    {"StringTableFarPastItsSegment", "entity_full",
     rovikif_test::ExportDamage::kStringsFarPastTheSegment, false},
    {"LoopingHashChain", "entity_sysv_hash", rovikif_test::ExportDamage::kChainLoop, false},
    {"NamesOutOfOrder", "entity_full", rovikif_test::ExportDamage::kNamesOutOfOrder, true},
};

class DamagedExportTable
    : public ThroughCreationExport<std::tuple<CreationEntry, DamagedTableCase>> {};

TEST_P(DamagedExportTable, AnswersAsAModuleWithoutCreateSystem) {
    const DamagedTableCase& damaged = std::get<1>(GetParam());
#ifdef _WIN32
    const bool windows = true;
#else
    const bool windows = false;
#endif
    if (damaged.onWindows != windows)
        GTEST_SKIP() << (windows ? "the system's GetProcAddress reads the export table"
                                 : "ELF symbols are found through their hash table, in no order");
    EntityModule otherModule("entity_full");
    otherModule.SetResult("ResetSystem", 17);
    rovikif_test::CreatedSystem other(31, otherModule.Path());
    ASSERT_TRUE(other.Succeeded());
    rovikif_test::TempDirectory directory;
    const std::string path = directory.Join("damaged_table.dll");
    ASSERT_TRUE(rovikif_test::WriteModuleWithDamagedExports(
        NativeFile(rovikif_test::EntityPath(damaged.module)), damaged.damage, NativeFile(path)));
    char* text = nullptr;
    EXPECT_EQ(Create(25, path, nullptr, nullptr, &text), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), kNoCreateSystem);
    EXPECT_FALSE(rovikif_test::ModuleIsLoaded(path));
    EXPECT_EQ(ResetSystem(31, &text), 17);
    EXPECT_EQ(other.Release(), 31);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedExportTable,
                         testing::Combine(testing::ValuesIn(kCreationEntries),
                                          testing::ValuesIn(kDamagedTableCases)),
                         EntryAndCaseName<DamagedTableCase>);

// What the loader never maps may be missing: the module loads and works.
TEST(HarmfulModuleFile, CutInTheUnmappedTailStillLoads) {
    rovikif_test::TempDirectory directory;
    const std::string path = directory.Join("cut_tail.dll");
    if (!rovikif_test::WriteDamagedModule(NativeFile(rovikif_test::EntityPath("entity_full")),
                                          rovikif_test::Damage::kCutInTheUnmappedTail,
                                          NativeFile(path)))
        GTEST_SKIP() << "this target's module has no unmapped tail";
    char* text = nullptr;
    EXPECT_EQ(CreateSystemFromPath(25, path.c_str(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(ReleaseSystem(25, &text), 25);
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

// A module without a ReleaseSystem of its own: the release answers 0 and leaves the system
// created.
struct NoReleaseCase {
    const char* name;
    const char* variant;
};

std::ostream& operator<<(std::ostream& out, const NoReleaseCase& c) {
    return out << c.name;
}

const NoReleaseCase kNoReleaseCases[] = {
    {"ModuleWithout", "entity_no_release"},
    // The module links the library, which exports a ReleaseSystem: were the library's own
    // taken, it would call itself.
    {"ModuleLinkingTheLibrary", "entity_linked_create_only"},
};

class WithoutReleaseSystem : public testing::TestWithParam<NoReleaseCase> {};

TEST_P(WithoutReleaseSystem, TheSystemStaysCreated) {
    EntityModule entity(GetParam().variant);
    char* text = reinterpret_cast<char*>(1);
    ASSERT_EQ(CreateSystem(9, entity.Path(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(ReleaseSystem(9, &text), 0);
    EXPECT_EQ(text, nullptr);
    // Still created: a further creation goes straight to the loaded module.
    EXPECT_EQ(CreateSystem(9, "", nullptr, nullptr, &text), 0);
    EXPECT_EQ(entity.CallCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Variants, WithoutReleaseSystem, testing::ValuesIn(kNoReleaseCases),
                         [](const testing::TestParamInfo<NoReleaseCase>& param) {
                             return std::string(param.param.name);
                         });

#ifndef _WIN32
// A module whose CreateSystem calls its own ReleaseSystem, from another of its source files
// (tests/entities/own_entry_point_calls.cpp). The host links the library, so the loader's search
// by name finds the library's ReleaseSystem first: built plainly, the module's call lands in the
// library's export, which answers 1 with the library's message text for a system whose
// creation is under way and changes nothing; the module's own ReleaseSystem never runs. Linked
// with -Wl,-Bsymbolic the call reaches the module's own. Linux only: a Windows module's calls to
// its own functions never leave it (the variants are not built there).
struct OwnCallCase {
    const char* name;
    const char* variant;
    bool reachesTheModule;
};

std::ostream& operator<<(std::ostream& out, const OwnCallCase& c) {
    return out << c.name;
}

const OwnCallCase kOwnCallCases[] = {
    {"BuiltPlainly", "entity_calls_own", false},
    {"LinkedWithBsymbolic", "entity_calls_own_symbolic", true},
};

class OwnReleaseSystemCall : public testing::TestWithParam<OwnCallCase> {};

TEST_P(OwnReleaseSystemCall, ReachesTheModuleOnlyWhenLinkedWithBsymbolic) {
    using OwnCall = long long (*)(long long);
    using OwnCallText = const char* (*)();
    EntityModule entity(GetParam().variant);
    entity.SetResult("ReleaseSystem", 7);
    entity.SetCallback("CreateSystem",
                       reinterpret_cast<OwnCall>(entity.Export("TestEntity_ReleaseOwnSystem")));
    const auto ownCallText = reinterpret_cast<OwnCallText>(entity.Export("TestEntity_OwnCallText"));
    char* text = nullptr;
    // The creation answers what the module's own call answered.
    const int created = CreateSystem(14, entity.Path(), nullptr, nullptr, &text);
    EXPECT_EQ(text, nullptr);
    std::vector<std::string> reached;
    for (const rovikif_test::RecordedCall& call : entity.Calls())
        reached.push_back(call.entryPoint);
    if (GetParam().reachesTheModule) {
        EXPECT_EQ(created, 7);
        EXPECT_EQ(ownCallText(), nullptr);
        EXPECT_EQ(reached, (std::vector<std::string>{"CreateSystem", "ReleaseSystem"}));
        ASSERT_EQ(entity.Calls().size(), 2u);
        EXPECT_EQ(entity.Calls()[1].arguments.front(), 14);
    } else {
        EXPECT_EQ(created, 1);
        EXPECT_EQ(ownCallText(), LibraryErrorText());
        EXPECT_EQ(reached, (std::vector<std::string>{"CreateSystem"}));
    }
    // Either way the module reported no error text, so the library holds the system, and the
    // host's release reaches the module's ReleaseSystem.
    entity.ForgetCalls();
    EXPECT_EQ(ReleaseSystem(14, &text), 14);
    ASSERT_EQ(entity.CallCount(), 1);
    EXPECT_EQ(entity.Calls()[0].entryPoint, "ReleaseSystem");
}

INSTANTIATE_TEST_SUITE_P(Linking, OwnReleaseSystemCall, testing::ValuesIn(kOwnCallCases),
                         [](const testing::TestParamInfo<OwnCallCase>& param) {
                             return std::string(param.param.name);
                         });
#endif

TEST(ReleaseSystem, ModuleTextOutlivesTheUnloadedModule) {
    char* text = nullptr;
    {
        EntityModule entity("entity_full");
        entity.SetErrorText("ReleaseSystem", "released with a warning");
        entity.Mark();
        ASSERT_EQ(CreateSystem(12, entity.Path(), nullptr, nullptr, &text), 0);
        // From here on only the library holds the module.
    }
    EXPECT_EQ(ReleaseSystem(12, &text), 12);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "released with a warning");

    // The module was really unloaded: loading it again gives a fresh instance.
    EntityModule reloaded("entity_full");
    EXPECT_FALSE(reloaded.IsMarked());
}

TEST(ReleaseSystem, ModuleTextLeavesTheMessageTextAsCreationWroteIt) {
    EntityModule entity("entity_full");
    entity.SetErrorText("ReleaseSystem", "released with a warning");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(12, entity.Path(), nullptr, nullptr, &text), 0);
    char* released = nullptr;
    EXPECT_EQ(ReleaseSystem(12, &released), 12);
    EXPECT_NE(released, LibraryErrorText());
    EXPECT_STREQ(released, "released with a warning");
    // Later answers for systems without a module still give the unavailability message.
    EXPECT_EQ(ResetSystem(12, &text), 1);
    EXPECT_EQ(std::string(text), kUnavailable);
    EXPECT_EQ(ReleaseSystem(30, &text), 1);
    EXPECT_EQ(std::string(text), kUnavailable);
}

TEST(ReleaseSystem, LongModuleTextIsCutToTheMessageBuffer) {
    std::string longText;
    while (longText.size() < 2000)
        longText += "release text " + std::to_string(longText.size()) + "; ";
    EntityModule entity("entity_full");
    entity.SetErrorText("ReleaseSystem", longText.c_str());
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(13, entity.Path(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(ReleaseSystem(13, &text), 13);
    EXPECT_EQ(std::string(text), longText.substr(0, 1023));
}

// ---- modules that raise C++ exceptions ---------------------------------------------------

struct ThrowCase {
    const char* name;
    TestEntityThrow kind;
    std::string message;  // what the module raises
    std::string reported; // what the release failure hands out after its fixed beginning
};

std::ostream& operator<<(std::ostream& out, const ThrowCase& c) {
    return out << c.name;
}

const std::string kLongMessage(3000, 'x');

const ThrowCase kThrowCases[] = {
    {"Standard", kTestEntityThrowsStandard, "entity broke", "entity broke"},
    {"NotStandard", kTestEntityThrowsOther, "", "unknown error"},
    {"LongMessage", kTestEntityThrowsStandard, kLongMessage, kLongMessage},
};

const std::string kReleaseFailed = "RovikIF: the entity module's ReleaseSystem failed: ";

class ModuleThrows : public testing::TestWithParam<ThrowCase> {};

TEST_P(ModuleThrows, FromReleaseSystemAsANegativeResult) {
    EntityModule entity("entity_full");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(15, entity.Path(), nullptr, nullptr, &text), 0);
    entity.SetThrow("ReleaseSystem", GetParam().kind, GetParam().message.c_str());
    entity.Mark();
    EXPECT_EQ(ReleaseSystem(15, &text), -1);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text, LibraryErrorText());
    EXPECT_EQ(std::string(text), (kReleaseFailed + GetParam().reported).substr(0, 1023));
    EXPECT_EQ(std::string(LibraryErrorText()), kUnavailable);
    // Released all the same: the entry is gone and the module freed.
    EXPECT_EQ(ReleaseSystem(15, &text), 1);
    entity.Release();
    EntityModule reloaded("entity_full");
    EXPECT_FALSE(reloaded.IsMarked());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModuleThrows, testing::ValuesIn(kThrowCases),
                         [](const testing::TestParamInfo<ThrowCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- what a failed creation leaves behind ------------------------------------------------

// A creation whose module is loaded and fails: the module is freed, the system not created.
struct CreationFailure {
    const char* name;
    const char* variant;
    bool createdBefore; // the failure is a second creation of a created system
    std::function<void(const EntityModule&)> setUp;
    int result;
    std::string errorText;
    std::size_t errorTextLength;
    int calls; // the calls the module receives, creations included
};

std::ostream& operator<<(std::ostream& out, const CreationFailure& c) {
    return out << c.name;
}

void NoSetUp(const EntityModule&) {}
void StoresText(const EntityModule& entity) {
    entity.SetResult("CreateSystem", 7);
    entity.SetErrorText("CreateSystem", "entity refuses");
}
// CreateSystem raises what the case of kThrowCases gives.
std::function<void(const EntityModule&)> Throws(const ThrowCase& thrown) {
    return [thrown](const EntityModule& entity) {
        entity.SetThrow("CreateSystem", thrown.kind, thrown.message.c_str());
    };
}

const CreationFailure kCreationFailures[] = {
    {"NoCreateSystem", "entity_no_create", false, NoSetUp, 1, kNoCreateSystem, 121, 0},
    // The module links the library, which exports a CreateSystem of its own (taking a
    // path): only the module's own exports count.
    {"LinkingTheLibraryNoCreateSystem", "entity_linked_no_create", false, NoSetUp, 1,
     kNoCreateSystem, 121, 0},
    {"ModuleErrorText", "entity_full", false, StoresText, 7, kUnavailable, 79, 1},
    {"ModuleThrows", "entity_full", false, Throws(kThrowCases[0]), 1, kUnavailable, 79, 1},
    {"ModuleThrowsNotStandard", "entity_full", false, Throws(kThrowCases[1]), 1, kUnavailable, 79,
     1},
    {"ModuleThrowsLongMessage", "entity_full", false, Throws(kThrowCases[2]), 1, kUnavailable, 79,
     1},
    {"SecondCreationErrorText", "entity_full", true, StoresText, 7, kUnavailable, 79, 2},
    {"SecondCreationThrows", "entity_full", true, Throws(kThrowCases[0]), 1, kUnavailable, 79, 2},
};

class FailedCreation : public ThroughCreationExport<std::tuple<CreationEntry, CreationFailure>> {
  protected:
    const CreationFailure& Failure() const { return std::get<1>(GetParam()); }
};

TEST_P(FailedCreation, FreesTheModule) {
    const CreationFailure& failure = Failure();
    EntityModule entity(failure.variant);
    char* text = nullptr;
    if (failure.createdBefore) {
        ASSERT_EQ(Create(16, entity.Path(), nullptr, nullptr, &text), 0);
    }
    failure.setUp(entity);
    entity.Mark();
    EXPECT_EQ(Create(16, entity.Path(), nullptr, nullptr, &text), failure.result);
    ASSERT_EQ(text, LibraryErrorText());
    EXPECT_EQ(std::string(text), failure.errorText);
    EXPECT_EQ(std::strlen(text), failure.errorTextLength);
    // Not created: later calls do not reach the module, its release is refused.
    EXPECT_EQ(ResetSystem(16, &text), 1);
    EXPECT_EQ(ReleaseSystem(16, &text), 1);
    EXPECT_EQ(entity.CallCount(), failure.calls);

    entity.Release();
    EntityModule reloaded(failure.variant);
    EXPECT_FALSE(reloaded.IsMarked());

    // The next creation starts the message text afresh.
    EntityModule full("entity_full");
    rovikif_test::CreatedSystem next(4, full.Path());
    EXPECT_TRUE(next.Succeeded());
    EXPECT_EQ(LibraryErrorText(), kUnavailable);
}

// A failed creation leaves no entry behind: after one of the same kind has set up what a
// process keeps (the trace set-up, the environment's results), another holds no memory.
class FailedCreationMemory : public rovikif_test::CountingAllocations<FailedCreation> {};

TEST_P(FailedCreationMemory, HoldsNoMemoryAfterwards) {
    const CreationFailure& failure = Failure();
    EntityModule entity(failure.variant);
    ExpectTheSecondHoldsNothing([&](int run) {
        const int systemId = 16 + run;
        entity.SetThrow("CreateSystem", kTestEntityNoThrow);
        entity.SetErrorText("CreateSystem", nullptr);
        entity.SetResult("CreateSystem", 0);
        char* text = nullptr;
        if (failure.createdBefore) {
            ASSERT_EQ(Create(systemId, entity.Path(), nullptr, nullptr, &text), 0);
        }
        failure.setUp(entity);
        EXPECT_EQ(Create(systemId, entity.Path(), nullptr, nullptr, &text), failure.result);
    });
}

INSTANTIATE_TEST_SUITE_P(Paths, FailedCreation,
                         testing::Combine(testing::ValuesIn(kCreationEntries),
                                          testing::ValuesIn(kCreationFailures)),
                         EntryAndCaseName<CreationFailure>);
INSTANTIATE_TEST_SUITE_P(Paths, FailedCreationMemory,
                         testing::Combine(testing::ValuesIn(kCreationEntries),
                                          testing::ValuesIn(kCreationFailures)),
                         EntryAndCaseName<CreationFailure>);

// Asking for a system never created allocates nothing, once the trace control exists.
class ReleaseOfAnUnknownSystem : public rovikif_test::CountingAllocations<> {};

TEST_F(ReleaseOfAnUnknownSystem, AllocatesNothing) {
    ExpectTheSecondAllocatesNothing([](int run) {
        char* text = nullptr;
        EXPECT_EQ(ReleaseSystem(22 + run, &text), 1);
    });
}

} // namespace
