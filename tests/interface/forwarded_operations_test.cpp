// The forwarded exports: arguments passed on, answers for every way of being answered.
#include "rovikif/rovikif.h"

#include "allocation_counter.h"
#include "entity_module.h"
#include "library_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using rovikif_test::CreatedSystem;
using rovikif_test::EntityModule;
using rovikif_test::kNoCreateSystem;
using rovikif_test::LibraryErrorText;

namespace {

// Each test runs in a process of its own.

constexpr int kSystem = 23;
// No test here creates a system under this id, so it stands for one the library has no module for,
// next to kSystem, whose creation a test may attempt.
constexpr int kUnknownSystem = 77;

// Distinct values for every kind of argument, so that order and values can be checked.
int unitObject, dataObject, maskObject, ownerObject;
void* const kUnit = &unitObject;
void* const kData = &dataObject;
void* const kMask = &maskObject;
void* const kOwner = &ownerObject;
constexpr int kN1 = 11;
// Negative, where kN1 is positive, so that a forwarder that swaps the two or loses the sign on the
// way is noticed.
constexpr int kN2 = -22;
int sizeOut = 0;

// Widens a pointer the way the test module's Widen records one, so that an expected address and a
// recorded one compare as plain integers.
long long Arg(const void* pointer) {
    return static_cast<long long>(reinterpret_cast<std::intptr_t>(pointer));
}

using Call = std::function<long long(int systemId, char** errorText)>;
using Expected = std::function<std::vector<long long>(int systemId, char** errorText)>;

// One row per export, shared by the parameterized tests below: how to call it, what it answers
// without a module, and what the module must see.
struct ForwarderCase {
    const char* exportName;
    // Differs from exportName in four rows: HasPreciseBP, IsPreciseBP, ReleaseRovik and
    // UpdateOnMemoryMapChange. The module's behaviours and recorded calls go by this name, not by
    // the export's.
    const char* entryPoint;
    // 0 in most rows, -1 for the three ProgramRovik exports, 1 for ReleaseRovik and ResetSystem.
    // Also the answer expected when the module throws.
    long long notLoadedResult;
    // False where the export must set the error text to null instead of pointing it at the
    // library's message buffer.
    bool notLoadedHandsOutText;
    // A bool carries only 0 or 1 back, so the tests must not expect a result such as 5 to come
    // through unchanged.
    bool returnsBool;
    Call call;
    Expected passedOn; // the arguments the module must receive, error text last
};

// googletest prints the parameter of a failing case with this; without it the output would show
// the raw bytes of the structure.
std::ostream& operator<<(std::ostream& out, const ForwarderCase& c) {
    return out << c.exportName;
}

// Builds the Expected function of a row. The list is evaluated when a test calls it, not when the
// table is built, so id and e are that test's own values. The id is marked unused because some
// rows leave it out.
#define ARGS(...)                                                                                  \
    []([[maybe_unused]] int id, char** e) { return std::vector<long long>{__VA_ARGS__}; }

// The expected lists differ from the call's own order where the module's signature does. Five
// entry points get no system id, which then serves only to find the module: ConvertCounterValue
// called with (23, 11, kData, e) must arrive as 11, kData, e. The ProgramRovik exports take the id
// second, and a true flag arrives as 1.
const ForwarderCase kForwarders[] = {
    {"BreakpointSizeIsRequired", "BreakpointSizeIsRequired", 0, true, false,
     [](int id, char** e) { return BreakpointSizeIsRequired(id, &sizeOut, e); },
     ARGS(id, Arg(&sizeOut), Arg(e))},
    {"RovikPreRun", "RovikPreRun", 0, false, false,
     [](int id, char** e) { return RovikPreRun(id, e); }, ARGS(id, Arg(e))},
    {"CanAccessRegardlessOfExecution", "CanAccessRegardlessOfExecution", 0, true, true,
     [](int id, char** e) { return CanAccessRegardlessOfExecution(id, e); }, ARGS(id, Arg(e))},
    {"CanAccessWhileRunning", "CanAccessWhileRunning", 0, true, true,
     [](int id, char** e) { return CanAccessWhileRunning(id, e); }, ARGS(id, Arg(e))},
    {"ConvertCounterValue", "ConvertCounterValue", 0, true, false,
     [](int id, char** e) { return ConvertCounterValue(id, kN1, kData, e); },
     ARGS(kN1, Arg(kData), Arg(e))},
    {"CreateMacro", "CreateMacro", 0, true, false,
     [](int id, char** e) { return CreateMacro(id, kUnit, kN1, kData, e); },
     ARGS(Arg(kUnit), kN1, Arg(kData), Arg(e))},
    {"DSPHaltRefresh", "DSPHaltRefresh", 0, false, false,
     [](int id, char** e) { return DSPHaltRefresh(id, e); }, ARGS(id, Arg(e))},
    {"DisableAllRovik", "DisableAllRovik", 0, true, false,
     [](int id, char** e) { return DisableAllRovik(id, e); }, ARGS(id, Arg(e))},
    {"DisableRovik", "DisableRovik", 0, true, false,
     [](int id, char** e) { return DisableRovik(id, kUnit, kN1, true, e); },
     ARGS(id, Arg(kUnit), kN1, 1, Arg(e))},
    {"EnableAllRovik", "EnableAllRovik", 0, true, false,
     [](int id, char** e) { return EnableAllRovik(id, e); }, ARGS(id, Arg(e))},
    {"GetCounterRegIndex", "GetCounterRegIndex", 0, true, false,
     [](int id, char** e) { return GetCounterRegIndex(id, kN1, e); }, ARGS(kN1, Arg(e))},
    {"GetCurrentState", "GetCurrentState", 0, true, false,
     [](int id, char** e) { return GetCurrentState(id, kN2, e); }, ARGS(id, kN2, Arg(e))},
    {"GetDPMask", "GetDPMask", 0, true, false,
     [](int id, char** e) { return GetDPMask(id, kUnit, kN1, kMask, kData, e); },
     ARGS(Arg(kUnit), kN1, Arg(kMask), Arg(kData), Arg(e))},
    {"GetStopCpuJobNumber", "GetStopCpuJobNumber", 0, false, false,
     [](int id, char** e) { return GetStopCpuJobNumber(id, e); }, ARGS(id, Arg(e))},
    {"GetTimerRegIndex", "GetTimerRegIndex", 0, true, false,
     [](int id, char** e) { return GetTimerRegIndex(id, kN2, e); }, ARGS(kN2, Arg(e))},
    {"HasPreciseBP", "HasPreciseHWBP", 0, true, true,
     [](int id, char** e) { return HasPreciseBP(id, true, e); }, ARGS(id, 1, Arg(e))},
    {"IsPreciseBP", "IsPreciseHWBP", 0, true, true,
     [](int id, char** e) { return IsPreciseBP(id, kN1, e); }, ARGS(id, kN1, Arg(e))},
    {"ProgramRovik", "ProgramRovik", -1, true, false,
     [](int id, char** e) { return ProgramRovik(kUnit, id, kN1, kData, e); },
     ARGS(Arg(kUnit), id, kN1, Arg(kData), Arg(e))},
    {"ProgramRovikInDetectMode", "ProgramRovikInDetectMode", -1, true, false,
     [](int id, char** e) { return ProgramRovikInDetectMode(kUnit, id, kN2, e); },
     ARGS(Arg(kUnit), id, kN2, Arg(e))},
    {"ProgramRovikInTestMode", "ProgramRovikInTestMode", -1, true, false,
     [](int id, char** e) { return ProgramRovikInTestMode(kUnit, id, kN1, e); },
     ARGS(Arg(kUnit), id, kN1, Arg(e))},
    {"ReadCounterValue", "ReadCounterValue", 0, true, false,
     [](int id, char** e) { return ReadCounterValue(id, kN1, kN2, kData, e); },
     ARGS(id, kN1, kN2, Arg(kData), Arg(e))},
    {"ReadTimerValue", "ReadTimerValue", 0, true, false,
     [](int id, char** e) { return ReadTimerValue(id, kN2, kN1, kData, e); },
     ARGS(id, kN2, kN1, Arg(kData), Arg(e))},
    {"ReleaseRovik", "ReleaseRovikForRestart", 1, true, false,
     [](int id, char** e) { return ReleaseRovik(id, kN1, true, e); }, ARGS(id, kN1, 1, Arg(e))},
    {"ReleaseEmuPin", "ReleaseEmuPin", 0, true, false,
     [](int id, char** e) { return ReleaseEmuPin(id, kN2, e); }, ARGS(id, kN2, Arg(e))},
    {"ReserveEmuPin", "ReserveEmuPin", 0, true, false,
     [](int id, char** e) { return ReserveEmuPin(id, kN1, kOwner, e); },
     ARGS(id, kN1, Arg(kOwner), Arg(e))},
    {"ResetSystem", "ResetSystem", 1, true, false,
     [](int id, char** e) { return ResetSystem(id, e); }, ARGS(id, Arg(e))},
    {"UpdateOnMemoryMapChange", "UpdateMemoryMap", 0, true, false,
     [](int id, char** e) { return UpdateOnMemoryMapChange(id, e); }, ARGS(id, Arg(e))},
};

class Forwarder : public testing::TestWithParam<ForwarderCase> {};

// Asks for two ids without a module, one that was never mentioned to the library and one whose
// creation failed, and expects the same answer for both.
TEST_P(Forwarder, SystemWithoutModule) {
    // A failed creation gives the message text contents that no answer below may change.
    EntityModule noCreate("entity_no_create");
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(kSystem, noCreate.Path(), nullptr, nullptr, &text), 1);
    ASSERT_EQ(std::string(text), kNoCreateSystem);

    for (int systemId : {kUnknownSystem, kSystem}) {
        // A non-null mark that is never dereferenced: a null afterwards proves that the export
        // wrote the pointer, rather than left it alone.
        text = reinterpret_cast<char*>(1);
        EXPECT_EQ(GetParam().call(systemId, &text), GetParam().notLoadedResult);
        if (GetParam().notLoadedHandsOutText)
            EXPECT_EQ(text, LibraryErrorText());
        else
            EXPECT_EQ(text, nullptr);
        // The forwarder may hand out the library's buffer but must not rewrite it: it still holds
        // the message of the failed creation.
        EXPECT_EQ(std::string(LibraryErrorText()), kNoCreateSystem);
        // The answer 1 shows that nothing is registered under the id, so asking for a system did
        // not create one.
        EXPECT_EQ(ReleaseSystem(systemId, &text), 1);
    }
}

TEST_P(Forwarder, ModuleReceivesTheArgumentsAndAnswers) {
    EntityModule entity("entity_full");
    CreatedSystem system(kSystem, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    // 5 cannot be confused with the 0, 1 and -1 of the answers without a module; a bool export
    // would turn it into 1, so those rows use 1 from the start.
    const int moduleResult = GetParam().returnsBool ? 1 : 5;
    entity.SetResult(GetParam().entryPoint, moduleResult);
    entity.SetErrorText(GetParam().entryPoint, "module message");

    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(GetParam().call(kSystem, &text), moduleResult);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "module message");
    // The caller gets the module's own text pointer, not a copy in the library's buffer.
    EXPECT_NE(text, LibraryErrorText());

    const auto calls = entity.Calls();
    // The first recorded call is the CreateSystem made by CreatedSystem, the second the forwarded
    // one.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].entryPoint, GetParam().entryPoint);
    // The last expected value is the address of this test's own text variable, so the library must
    // pass the caller's pointer through and not one to a temporary. GetTimerRegIndex, for example,
    // must record -22 and then that address.
    EXPECT_EQ(calls[1].arguments, GetParam().passedOn(kSystem, &text));
    // The text held 1 before the call, so a null on entry shows that the library clears it before
    // it calls the module.
    EXPECT_EQ(calls[1].errorTextOnEntry, nullptr);
}

// A C++ exception from the module stays inside the library: the export answers as for a
// system without a module, with the library's message text, and the system stays created.
TEST_P(Forwarder, ModuleThatThrows) {
    EntityModule entity("entity_full");
    CreatedSystem system(kSystem, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    entity.SetThrow(GetParam().entryPoint, kTestEntityThrowsStandard, "entity broke");
    char* text = nullptr;
    EXPECT_EQ(GetParam().call(kSystem, &text), GetParam().notLoadedResult);
    // Holds for every row, also for the three whose notLoadedHandsOutText is false: an exception
    // has a message to report even where a missing module has none.
    EXPECT_EQ(text, LibraryErrorText());
    // The throw must be taken back first, because the test module raises it before it gets to
    // return its result.
    entity.SetThrow(GetParam().entryPoint, kTestEntityNoThrow);
    entity.SetResult(GetParam().entryPoint, 1);
    EXPECT_EQ(GetParam().call(kSystem, &text), 1);
}

// Creates the same id twice, first with a module that has the entry points and then with one that
// lacks them. Nothing found in the first module may still be used for the second.
TEST_P(Forwarder, EntryPointIsLookedUpInTheModuleLoadedNow) {
    {
        EntityModule first("entity_full");
        CreatedSystem system(kSystem, first.Path());
        ASSERT_TRUE(system.Succeeded());
        // The id must be free again before the second creation; a successful release answers the
        // id itself.
        ASSERT_EQ(system.Release(), kSystem);
    }
    EntityModule second("entity_lifecycle_only");
    CreatedSystem system(kSystem, second.Path());
    ASSERT_TRUE(system.Succeeded());
    char* text = nullptr;
    // For the five exports whose answer without a module is -1 or 1, the 0 also shows that the
    // second module counts as loaded.
    EXPECT_EQ(GetParam().call(kSystem, &text), 0);
}

INSTANTIATE_TEST_SUITE_P(Exports, Forwarder, testing::ValuesIn(kForwarders),
                         [](const testing::TestParamInfo<ForwarderCase>& param) {
                             // Names a case after its export, as in
                             // Exports/Forwarder.ModuleThatThrows/ResetSystem. googletest requires
                             // these names to be unique and made of letters, digits and
                             // underscores.
                             return std::string(param.param.exportName);
                         });

// Asking for a system that was never created leaves nothing behind in the library.
class ForwarderAllocations : public rovikif_test::CountingAllocations<Forwarder> {};

TEST_P(ForwarderAllocations, SystemWithoutModuleAllocatesNothing) {
    ExpectTheSecondAllocatesNothing([](int run) {
        // The first call, for another system, sets up whatever a process sets up once.
        char* text = nullptr;
        // Run 1 asks for 78 and the next for 77, an id the library has not met before. With the
        // same id in both runs, an entry kept for each unknown id would be allocated in the first
        // and go unnoticed.
        EXPECT_EQ(GetParam().call(run == 1 ? kUnknownSystem + 1 : kUnknownSystem, &text),
                  GetParam().notLoadedResult);
    });
}

// The derived fixture is a suite of its own to googletest, so it needs its own instantiation; the
// tests of Forwarder are not repeated under it.
INSTANTIATE_TEST_SUITE_P(Exports, ForwarderAllocations, testing::ValuesIn(kForwarders),
                         [](const testing::TestParamInfo<ForwarderCase>& param) {
                             return std::string(param.param.exportName);
                         });

// A module that lacks the forwarder's entry point: the forwarder answers 0 with a null error
// text, and the module receives nothing but its CreateSystem.
struct LackingModule {
    const char* name;
    const char* variant;
};

std::ostream& operator<<(std::ostream& out, const LackingModule& c) {
    return out << c.name;
}

const LackingModule kLackingModules[] = {
    {"LifecycleOnly", "entity_lifecycle_only"},
    // The module links the library, whose exports bear the entry points' names: only the
    // module's own exports count. Were the library's taken, ResetSystem would call itself.
    {"LinkingTheLibrary", "entity_linked_create_only"},
};

// Crosses every forwarder with every lacking module: 27 rows by 2 variants make 54 cases.
class WithoutTheEntryPoint
    : public testing::TestWithParam<std::tuple<ForwarderCase, LackingModule>> {};

TEST_P(WithoutTheEntryPoint, TheForwarderAnswersZeroWithoutText) {
    const ForwarderCase& forwarder = std::get<0>(GetParam());
    EntityModule entity(std::get<1>(GetParam()).variant);
    CreatedSystem system(kSystem, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    char* text = reinterpret_cast<char*>(1);
    // 0 whatever the row's notLoadedResult: ProgramRovik answers -1 without a module but 0 with
    // one that lacks the entry point.
    EXPECT_EQ(forwarder.call(kSystem, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(entity.CallCount(), 1); // CreateSystem only
}

INSTANTIATE_TEST_SUITE_P(
    Exports, WithoutTheEntryPoint,
    testing::Combine(testing::ValuesIn(kForwarders), testing::ValuesIn(kLackingModules)),
    [](const testing::TestParamInfo<std::tuple<ForwarderCase, LackingModule>>& param) {
        // The underscore keeps the joined name valid, as in ResetSystem_LinkingTheLibrary.
        return std::string(std::get<0>(param.param).exportName) + "_" +
               std::get<1>(param.param).name;
    });

TEST(BreakpointSizeIsRequired, SizeIsZeroedUnlessTheModuleSetsIt) {
    int size = 77;
    char* text = nullptr;
    EXPECT_EQ(BreakpointSizeIsRequired(kUnknownSystem, &size, &text), 0);
    EXPECT_EQ(size, 0);

    EntityModule entity("entity_full");
    CreatedSystem system(kSystem, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    // Set again because the call before left 0. The module does not write the size until
    // SetSizeRequired, so the 0 expected next comes from the library.
    size = 77;
    EXPECT_EQ(BreakpointSizeIsRequired(kSystem, &size, &text), 0);
    EXPECT_EQ(size, 0);
    entity.SetSizeRequired(9);
    EXPECT_EQ(BreakpointSizeIsRequired(kSystem, &size, &text), 0);
    EXPECT_EQ(size, 9);
}

TEST(ConvertCounterValue, ModuleResultWidensWithItsSign) {
    EntityModule entity("entity_full");
    CreatedSystem system(kSystem, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    entity.SetResult("ConvertCounterValue", -5);
    char* text = nullptr;
    // Widened without its sign, the int -5 would come out as 4294967291.
    EXPECT_EQ(ConvertCounterValue(kSystem, 1, nullptr, &text), -5LL);
}

TEST(ReleaseRovik, OlderModulesGetTheCallWithoutTheRestartFlag) {
    EntityModule entity("entity_release_rovik_only");
    CreatedSystem system(kSystem, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    entity.SetResult("ReleaseRovik", 4);
    char* text = nullptr;
    // The table's ReleaseRovik row reaches ReleaseRovikForRestart; this module has only
    // ReleaseRovik, to which the library falls back.
    EXPECT_EQ(ReleaseRovik(kSystem, 3, true, &text), 4);
    const auto calls = entity.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].entryPoint, "ReleaseRovik");
    // The true flag is gone: only the id, the 3 and the error text arrive. The outer parentheses
    // keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(calls[1].arguments, (std::vector<long long>{kSystem, 3, Arg(&text)}));
}

TEST(ReleaseRovik, ModuleWithNeitherEntryPointGivesZero) {
    EntityModule entity("entity_no_release_rovik");
    CreatedSystem system(kSystem, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    char* text = nullptr;
    // A loaded module without either entry point gives 0, where a system without a module gives 1.
    EXPECT_EQ(ReleaseRovik(kSystem, 3, false, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(entity.CallCount(), 1);
}

TEST(HasPreciseBP, ExportNamedEntryPointIsNotEnough) {
    EntityModule entity("entity_legacy_precise_bp");
    CreatedSystem system(kSystem, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    // Both functions would answer true if called, so the two false answers below show that the
    // library looks only for HasPreciseHWBP and IsPreciseHWBP.
    entity.SetResult("HasPreciseBP", 1);
    entity.SetResult("IsPreciseBP", 1);
    char* text = nullptr;
    EXPECT_FALSE(HasPreciseBP(kSystem, true, &text));
    EXPECT_FALSE(IsPreciseBP(kSystem, 2, &text));
    // Only CreateSystem was recorded, so neither function was called and had its answer dropped.
    EXPECT_EQ(entity.CallCount(), 1);
}

} // namespace
