// GetSystemModulePath against the test entity modules: the file RovikIF loaded for a system,
// what chose it, and the host's buffer written within its size.
#include "rovikif/rovikif.h"

#include "entity_module.h"
#include "library_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using rovikif_test::EntityModule;
using rovikif_test::LibraryErrorText;
using rovikif_test::NativeFile;

namespace {

// Each test runs in a process of its own, so the library starts from its load-time state.

using Answer = rovikif_test::ModulePathAnswer;

Answer Ask(int systemId) {
    return rovikif_test::AskModulePath(systemId);
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// ---- the file and what chose it ----------------------------------------------------------

// The host names one variant; each variable set names another (the system's own one wins):
// the answer is the file of the variant loaded, by an absolute path, and its chooser.
struct ChoiceCase {
    const char* name;
    const char* generalOverride;     // the variant ROVIKIF_MODULE_OVERRIDE names, or null
    const char* systemOverride;      // the variant ROVIKIF_MODULE_OVERRIDE_<id> names, or null
    const char* otherSystemOverride; // the variant ROVIKIF_MODULE_OVERRIDE_<id + 1> names
    int systemId;
    const char* loaded;
    int chosenBy;
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) {
    return out << c.name;
}

std::string OverrideName(int systemId) {
    return "ROVIKIF_MODULE_OVERRIDE_" +
           (systemId < 0 ? "M" + std::to_string(-static_cast<long long>(systemId))
                         : std::to_string(systemId));
}

class ModuleChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ModuleChoice, AnswersTheFileLoadedAndWhatChoseIt) {
    const ChoiceCase& c = GetParam();
    const std::string host = rovikif_test::EntityPath("entity_full");
    const struct {
        std::string variable;
        const char* variant;
    } settings[] = {{"ROVIKIF_MODULE_OVERRIDE", c.generalOverride},
                    {OverrideName(c.systemId), c.systemOverride},
                    {OverrideName(c.systemId + 1), c.otherSystemOverride}};
    for (const auto& setting : settings) {
        if (setting.variant != nullptr) {
            ASSERT_TRUE(rovikif_test::SetEnvironment(setting.variable,
                                                     rovikif_test::EntityPath(setting.variant)));
        }
    }
    rovikif_test::CreatedSystem system(c.systemId, host);
    ASSERT_TRUE(system.Succeeded());

    const Answer answer = Ask(c.systemId);
    EXPECT_EQ(answer.text, nullptr);
    EXPECT_EQ(answer.chosenBy, c.chosenBy);
    EXPECT_EQ(answer.length, static_cast<int>(answer.path.size()));
    EXPECT_TRUE(std::filesystem::path(answer.path).is_absolute()) << answer.path;
    EXPECT_TRUE(SameFile(answer.path, NativeFile(rovikif_test::EntityPath(c.loaded))))
        << answer.path << " for " << c.loaded;
}

const ChoiceCase kChoiceCases[] = {
    {"HostPath", nullptr, nullptr, nullptr, 5, "entity_full", ROVIKIF_MODULE_OF_HOST},
    {"EveryCreation", "entity_no_release", nullptr, nullptr, 5, "entity_no_release",
     ROVIKIF_MODULE_OF_OVERRIDE},
    {"OneSystem", nullptr, "entity_lifecycle_only", nullptr, 5, "entity_lifecycle_only",
     ROVIKIF_MODULE_OF_SYSTEM_OVERRIDE},
    {"OneSystemWins", "entity_no_release", "entity_lifecycle_only", nullptr, 5,
     "entity_lifecycle_only", ROVIKIF_MODULE_OF_SYSTEM_OVERRIDE},
    {"NegativeSystem", nullptr, "entity_lifecycle_only", nullptr, -5, "entity_lifecycle_only",
     ROVIKIF_MODULE_OF_SYSTEM_OVERRIDE},
    {"OtherSystemOnly", nullptr, nullptr, "entity_lifecycle_only", 5, "entity_full",
     ROVIKIF_MODULE_OF_HOST},
    {"OtherSystemOnlyUnderEveryCreation", "entity_no_release", nullptr, "entity_lifecycle_only", 5,
     "entity_no_release", ROVIKIF_MODULE_OF_OVERRIDE}};

INSTANTIATE_TEST_SUITE_P(Variables, ModuleChoice, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& param) {
                             return std::string(param.param.name);
                         });

// A bare name and a relative path are answered as the absolute path of the file loaded.
struct NameCase {
    const char* name;
    bool bare; // else "./<name>.dll"
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << c.name;
}

class ModuleNamedInTheWorkingDirectory : public testing::TestWithParam<NameCase> {};

TEST_P(ModuleNamedInTheWorkingDirectory, IsAnsweredByItsAbsolutePath) {
    rovikif_test::TempDirectory directory;
    const std::string copy = rovikif_test::CopyEntity("entity_full", directory.Path(), "copied");
    rovikif_test::WorkingDirectoryChange change(directory.Path());
    const std::string named = GetParam().bare
                                  ? std::string("copied.dll")
                                  : std::string(".") + rovikif_test::Separator() + "copied.dll";
    rovikif_test::CreatedSystem system(3, named);
    ASSERT_TRUE(system.Succeeded());
    const Answer answer = Ask(3);
    EXPECT_EQ(answer.chosenBy, ROVIKIF_MODULE_OF_HOST);
    EXPECT_TRUE(std::filesystem::path(answer.path).is_absolute()) << answer.path;
    EXPECT_TRUE(SameFile(answer.path, NativeFile(copy))) << answer.path;
}

INSTANTIATE_TEST_SUITE_P(Names, ModuleNamedInTheWorkingDirectory,
                         testing::Values(NameCase{"BareName", true},
                                         NameCase{"RelativePath", false}),
                         [](const testing::TestParamInfo<NameCase>& param) {
                             return std::string(param.param.name);
                         });

// A second creation of a created system keeps its module, and the answer with it, whatever
// the override says now.
TEST(GetSystemModulePath, SecondCreationKeepsTheFirstModulesFile) {
    EntityModule entity("entity_full");
    rovikif_test::CreatedSystem system(4, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    ASSERT_TRUE(rovikif_test::SetEnvironment("ROVIKIF_MODULE_OVERRIDE",
                                             rovikif_test::EntityPath("entity_no_release")));
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(4, entity.Path(), nullptr, nullptr, &text), 0);
    const Answer answer = Ask(4);
    EXPECT_EQ(answer.chosenBy, ROVIKIF_MODULE_OF_HOST);
    EXPECT_TRUE(SameFile(answer.path, NativeFile(entity.Path()))) << answer.path;
}

// ---- systems without a module --------------------------------------------------------------

enum class Without { kNeverCreated, kReleased, kCreationFailed, kModuleMissing };

struct WithoutCase {
    const char* name;
    Without how;
};

std::ostream& operator<<(std::ostream& out, const WithoutCase& c) {
    return out << c.name;
}

class SystemWithoutAModule : public testing::TestWithParam<WithoutCase> {};

TEST_P(SystemWithoutAModule, AnswersZeroWithTheMessageText) {
    char* text = nullptr;
    switch (GetParam().how) {
    case Without::kNeverCreated:
        break;
    case Without::kReleased:
        ASSERT_EQ(CreateSystem(8, rovikif_test::EntityPath("entity_full"), nullptr, nullptr, &text),
                  0);
        ASSERT_EQ(ReleaseSystem(8, &text), 8);
        break;
    case Without::kCreationFailed:
        ASSERT_EQ(CreateSystem(8, rovikif_test::EntityPath("entity_create_text"), nullptr, nullptr,
                               &text),
                  0);
        ASSERT_NE(text, nullptr);
        break;
    case Without::kModuleMissing: {
        rovikif_test::TempDirectory directory;
        ASSERT_EQ(CreateSystem(8, directory.Join("no_such_module.dll"), nullptr, nullptr, &text),
                  1);
        break;
    }
    }
    const Answer answer = Ask(8);
    EXPECT_EQ(answer.length, 0);
    EXPECT_EQ(answer.path, "");
    EXPECT_EQ(answer.chosenBy, ROVIKIF_MODULE_NONE);
    EXPECT_EQ(answer.text, LibraryErrorText());
}

INSTANTIATE_TEST_SUITE_P(Systems, SystemWithoutAModule,
                         testing::Values(WithoutCase{"NeverCreated", Without::kNeverCreated},
                                         WithoutCase{"Released", Without::kReleased},
                                         WithoutCase{"CreationFailed", Without::kCreationFailed},
                                         WithoutCase{"ModuleMissing", Without::kModuleMissing}),
                         [](const testing::TestParamInfo<WithoutCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- the host's buffer ---------------------------------------------------------------------

// The buffer's size against the path's length: the whole path and its NUL when it fits, an
// empty text when it does not, nothing at all for a size of 0 or less or a null buffer; never
// a byte past the size. The answer is the length in every case.
struct BufferCase {
    const char* name;
    bool null;
    int sizeBeyondLength; // the size given, as the path's length plus this
    bool zeroOrLess;      // the size is this offset alone (0, -1), not beyond the length
    const char* holds;    // "path", "empty" or "untouched"
};

std::ostream& operator<<(std::ostream& out, const BufferCase& c) {
    return out << c.name;
}

class HostBuffer : public testing::TestWithParam<BufferCase> {};

TEST_P(HostBuffer, IsWrittenWithinItsSize) {
    const BufferCase& c = GetParam();
    EntityModule entity("entity_full");
    rovikif_test::CreatedSystem system(6, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    char* text = reinterpret_cast<char*>(1);
    const int length = GetSystemModulePath(6, nullptr, 0, nullptr, &text);
    EXPECT_EQ(text, nullptr);
    ASSERT_GT(length, 1);

    const int size = c.zeroOrLess ? c.sizeBeyondLength : length + c.sizeBeyondLength;
    constexpr char kUntouched = '\x5a';
    std::vector<char> buffer(static_cast<std::size_t>(length) + 64, kUntouched);
    int chosenBy = -100;
    text = reinterpret_cast<char*>(1);
    EXPECT_EQ(GetSystemModulePath(6, c.null ? nullptr : buffer.data(), size, &chosenBy, &text),
              length);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(chosenBy, ROVIKIF_MODULE_OF_HOST);

    const std::size_t written = std::strcmp(c.holds, "path") == 0    ? length + 1u
                                : std::strcmp(c.holds, "empty") == 0 ? 1u
                                                                     : 0u;
    if (std::strcmp(c.holds, "path") == 0) {
        EXPECT_TRUE(SameFile(buffer.data(), NativeFile(entity.Path()))) << buffer.data();
        EXPECT_EQ(std::strlen(buffer.data()), static_cast<std::size_t>(length));
    } else if (std::strcmp(c.holds, "empty") == 0) {
        EXPECT_EQ(buffer[0], '\0');
    }
    for (std::size_t at = written; at < buffer.size(); ++at)
        ASSERT_EQ(buffer[at], kUntouched) << "byte " << at << " of a size of " << size;
}

const BufferCase kBufferCases[] = {
    {"NullAndZero", true, 0, true, "untouched"}, {"NullWithASize", true, 1, false, "untouched"},
    {"SizeZero", false, 0, true, "untouched"},   {"SizeNegative", false, -1, true, "untouched"},
    {"SizeOne", false, 1, true, "empty"},        {"SizeOfTheLengthAlone", false, 0, false, "empty"},
    {"SizeOneShort", false, -1, false, "empty"}, {"SizeJustEnough", false, 1, false, "path"},
    {"SizeLarger", false, 40, false, "path"}};

INSTANTIATE_TEST_SUITE_P(Sizes, HostBuffer, testing::ValuesIn(kBufferCases),
                         [](const testing::TestParamInfo<BufferCase>& param) {
                             return std::string(param.param.name);
                         });

// chosenBy may be null.
TEST(GetSystemModulePath, TakesANullChosenBy) {
    EntityModule entity("entity_full");
    rovikif_test::CreatedSystem system(7, entity.Path());
    ASSERT_TRUE(system.Succeeded());
    char buffer[4096];
    char* text = nullptr;
    const int length = GetSystemModulePath(7, buffer, sizeof buffer, nullptr, &text);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
    EXPECT_TRUE(SameFile(buffer, NativeFile(entity.Path()))) << buffer;
}

// ---- asked from inside the module ----------------------------------------------------------

// What the module's own call of GetSystemModulePath got, from inside one of its entry points.
Answer calledBack;

long long AskFromInside(long long systemId) {
    calledBack = Ask(static_cast<int>(systemId));
    return 0;
}

// From inside its own CreateSystem the module learns its file (the creating thread's calls
// reach it); from inside a forwarded call too; from inside its own ReleaseSystem the system
// is being released: no module. None of them waits for the lifecycle operation it is in.
struct InsideCase {
    const char* name;
    const char* entryPoint;
    bool answered;
};

std::ostream& operator<<(std::ostream& out, const InsideCase& c) {
    return out << c.name;
}

class AskedFromInside : public testing::TestWithParam<InsideCase> {};

TEST_P(AskedFromInside, AnswersWithoutWaiting) {
    const InsideCase& c = GetParam();
    EntityModule entity("entity_full");
    entity.SetCallback(c.entryPoint, &AskFromInside);
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(9, entity.Path(), nullptr, nullptr, &text), 0);
    ResetSystem(9, &text);
    EXPECT_EQ(ReleaseSystem(9, &text), 9);
    if (c.answered) {
        EXPECT_EQ(calledBack.text, nullptr);
        EXPECT_EQ(calledBack.chosenBy, ROVIKIF_MODULE_OF_HOST);
        EXPECT_EQ(calledBack.length, static_cast<int>(calledBack.path.size()));
        EXPECT_TRUE(SameFile(calledBack.path, NativeFile(entity.Path()))) << calledBack.path;
    } else {
        EXPECT_EQ(calledBack.length, 0);
        EXPECT_EQ(calledBack.chosenBy, ROVIKIF_MODULE_NONE);
        EXPECT_EQ(calledBack.text, LibraryErrorText());
    }
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, AskedFromInside,
                         testing::Values(InsideCase{"CreateSystem", "CreateSystem", true},
                                         InsideCase{"ForwardedCall", "ResetSystem", true},
                                         InsideCase{"ReleaseSystem", "ReleaseSystem", false}),
                         [](const testing::TestParamInfo<InsideCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
