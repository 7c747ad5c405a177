// The trace directories under the profile and the creation of directory paths.
#include "TraceDirectories.h"

#include "Environment.h"
#include "expectations.h"
#include "platform/environment.h"
#include "source_utilities_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using VEKO_KALM::AppendPathComponent;
using VEKO_KALM::CreateDirectoryPath;
using VEKO_KALM::GetTraceDataDirectory;
using VEKO_KALM::GetTraceLogDirectory;
using VEKO_KALM::GetTraceRootPath;
using VEKO_KALM::GetTraceSettingsDirectory;
using VEKO_KALM::NormalizePath;
using VEKO_KALM::source_utilities_error;
using VEKO_KALM::WriteEnvironmentVariable;

namespace fs = std::filesystem;
// A temp directory's path with backslashes, as these operations take it.
using rovikif_test::Backslashed;

namespace {

// ---- path operations -------------------------------------------------------------------

struct NormalizeCase {
    const char* path;
    const char* expected;
};

class NormalizePathText : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizePathText, LeavesNoSlashAndNoDoubledBackslash) {
    std::string path = GetParam().path;
    NormalizePath(path);
    EXPECT_EQ(path, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NormalizePathText,
    testing::Values(NormalizeCase{"a\\\\\\\\b", "a\\b"}, NormalizeCase{"a//b", "a\\b"},
                    NormalizeCase{"a/\\/b", "a\\b"}, NormalizeCase{"\\\\srv\\home", "\\srv\\home"},
                    NormalizeCase{"C:/Users/u/", "C:\\Users\\u\\"},
                    NormalizeCase{"a\\\\\\\\\\\\\\\\\\b", "a\\b"},
                    NormalizeCase{"C:\\a\\b", "C:\\a\\b"}, NormalizeCase{"", ""}));

struct AppendCase {
    const char* path;
    const char* component;
    const char* expected;
};

class AppendComponent : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendComponent, JoinsWithOneBackslash) {
    std::string path = GetParam().path;
    AppendPathComponent(path, GetParam().component);
    EXPECT_EQ(path, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, AppendComponent,
                         testing::Values(AppendCase{"C:\\u", "x", "C:\\u\\x"},
                                         AppendCase{"C:\\u\\", "x", "C:\\u\\x"},
                                         AppendCase{"C:/u/", "x", "C:\\u\\x"},
                                         AppendCase{"a", "b/c", "a\\b\\c"},
                                         AppendCase{"a", "", "a\\"}, AppendCase{"", "x", "x"},
                                         AppendCase{"", "/x//y", "\\x\\y"}));

TEST(AppendComponent, NullComponentRaisesAndChangesNothing) {
    std::string path = "C:\\u";
    EXPECT_THROW(AppendPathComponent(path, nullptr), source_utilities_error);
    EXPECT_EQ(path, "C:\\u");
}

// ---- trace root ------------------------------------------------------------------------

struct RootCase {
    const char* profile;
    const char* root;
};

class TraceRoot : public testing::TestWithParam<RootCase> {};

TEST_P(TraceRoot, LiesUnderTheProfile) {
    ASSERT_NE(WriteEnvironmentVariable("USERPROFILE", GetParam().profile), 0);
    std::string output = "old";
    const char* result = GetTraceRootPath(output);
    EXPECT_EQ(result, output.c_str());
    EXPECT_EQ(output, GetParam().root);
}

INSTANTIATE_TEST_SUITE_P(Profiles, TraceRoot,
                         testing::Values(RootCase{"C:\\Users\\u", "C:\\Users\\u\\.VEKO-trace"},
                                         RootCase{"C:\\Users\\u\\", "C:\\Users\\u\\.VEKO-trace"},
                                         RootCase{"C:/Users/u/", "C:\\Users\\u\\.VEKO-trace"},
                                         RootCase{"\\\\srv\\home\\u",
                                                  "\\srv\\home\\u\\.VEKO-trace"}));

// No profile to put the trace root under: every trace directory raises, the output kept.
struct MissingProfileCase {
    const char* name;
    const char* value; // null: unset
};

std::ostream& operator<<(std::ostream& out, const MissingProfileCase& c) {
    return out << c.name;
}

class MissingProfile : public testing::TestWithParam<MissingProfileCase> {};

TEST_P(MissingProfile, Raises) {
    if (GetParam().value != nullptr) {
        ASSERT_NE(WriteEnvironmentVariable("USERPROFILE", GetParam().value), 0);
    } else {
        // POSIX stands in HOME for a missing profile, so both go.
        VEKO_KALM::platform::RemoveEnvironmentValue("USERPROFILE");
        VEKO_KALM::platform::RemoveEnvironmentValue("HOME");
    }
    std::string output = "unchanged";
    EXPECT_TRUE(rovikif_test::Raises<source_utilities_error>(
        [&] { GetTraceDataDirectory(output); },
        "failed to read environment variable \"USERPROFILE\""));
    EXPECT_EQ(output, "unchanged");
}

INSTANTIATE_TEST_SUITE_P(Profiles, MissingProfile,
                         testing::Values(MissingProfileCase{"Empty", ""},
                                         MissingProfileCase{"Unset", nullptr}),
                         [](const testing::TestParamInfo<MissingProfileCase>& param) {
                             return std::string(param.param.name);
                         });

// ---- trace directories -----------------------------------------------------------------

using DirectoryOperation = const char* (*)(std::string&);

struct DirectoryCase {
    const char* label;
    DirectoryOperation operation;
    const char* relative; // below the profile, in the platform's notation
};

void PrintTo(const DirectoryCase& c, std::ostream* out) {
    *out << c.label << ": " << testing::PrintToString(c.relative);
}

class TraceDirectory : public testing::TestWithParam<DirectoryCase> {};

TEST_P(TraceDirectory, IsCreatedWithItsParentsUnderTheProfile) {
    rovikif_test::TempDirectory profile;
    ASSERT_NE(WriteEnvironmentVariable("USERPROFILE", profile.Path().c_str()), 0);
    std::string output;
    const char* result = GetParam().operation(output);
    EXPECT_EQ(result, output.c_str());

    const std::string expected = profile.Join(GetParam().relative);
    EXPECT_EQ(output, Backslashed(expected));
    EXPECT_TRUE(fs::is_directory(expected)) << expected;
    // Called again on the existing tree: the same path, nothing fails.
    std::string again;
    GetParam().operation(again);
    EXPECT_EQ(again, output);
}

const std::string kRoot = ".VEKO-trace";
const std::string kData = kRoot + rovikif_test::Separator() + "data";
const std::string kSettings = kRoot + rovikif_test::Separator() + "settings";

INSTANTIATE_TEST_SUITE_P(
    Directories, TraceDirectory,
    testing::Values(DirectoryCase{"log", GetTraceLogDirectory, kRoot.c_str()},
                    DirectoryCase{"data", GetTraceDataDirectory, kData.c_str()},
                    DirectoryCase{"settings", GetTraceSettingsDirectory, kSettings.c_str()}),
    [](const testing::TestParamInfo<DirectoryCase>& param) {
        return std::string(param.param.label);
    });

TEST(TraceDirectory, RootPathCreatesNothing) {
    rovikif_test::TempDirectory profile;
    ASSERT_NE(WriteEnvironmentVariable("USERPROFILE", profile.Path().c_str()), 0);
    std::string output;
    GetTraceRootPath(output);
    EXPECT_EQ(output, Backslashed(profile.Join(kRoot)));
    EXPECT_FALSE(fs::exists(profile.Join(kRoot)));
}

// ---- directory creation ----------------------------------------------------------------

// CreateDirectoryPath on a path below a fresh directory, relative parts in backslash
// notation: what is there before, the answer, what is there after, and the answer of a
// second call.
struct CreateCase {
    const char* name;
    const char* existingDirectory; // made before the call, or null
    const char* existingFile;      // made before the call, or null
    const char* path;
    int result;
    std::vector<std::string> madeDirectories;
    const char* absent; // what must not exist afterwards, or null
    int againResult;    // the same call once more
};

std::ostream& operator<<(std::ostream& out, const CreateCase& c) {
    return out << c.name;
}

class CreateDirectories : public testing::TestWithParam<CreateCase> {
  protected:
    // The path below the temp directory, in backslash notation.
    std::string Below(const std::string& relative) const {
        return Backslashed(base_.Path()) + "\\" + relative;
    }
    // The relative path, in backslash notation, on the disk.
    std::string OnDisk(const std::string& relative) const {
        return base_.Join(rovikif_test::InNativeNotation(relative));
    }

    rovikif_test::TempDirectory base_;
};

TEST_P(CreateDirectories, CreatesEachMissingLevelAndReportsTheLast) {
    const CreateCase& c = GetParam();
    if (c.existingDirectory != nullptr) {
        ASSERT_TRUE(fs::create_directory(OnDisk(c.existingDirectory)));
    }
    if (c.existingFile != nullptr)
        rovikif_test::WriteFile(OnDisk(c.existingFile), "x");
    const std::string path = Below(c.path);
    EXPECT_EQ(CreateDirectoryPath(path.c_str()), c.result);
    // Each level exists, so each was made after its parent.
    for (const std::string& made : c.madeDirectories)
        EXPECT_TRUE(fs::is_directory(OnDisk(made))) << made;
    if (c.absent != nullptr) {
        EXPECT_FALSE(fs::exists(OnDisk(c.absent))) << c.absent;
    }
    EXPECT_EQ(CreateDirectoryPath(path.c_str()), c.againResult);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CreateDirectories,
    testing::Values(
        // Once everything exists, the last attempt fails.
        CreateCase{"EveryLevelMissing",
                   nullptr,
                   nullptr,
                   "a\\b\\c",
                   0,
                   {"a", "a\\b", "a\\b\\c"},
                   nullptr,
                   -1},
        CreateCase{"BelowAnExistingLevel", "a", nullptr, "a\\b", 0, {"a\\b"}, nullptr, -1},
        // A trailing backslash adds no level.
        CreateCase{"TrailingBackslash", nullptr, nullptr, "a\\b\\", 0, {"a\\b"}, nullptr, -1},
        // The empty level between two backslashes fails as an existing directory; the walk
        // goes on and makes b.
        CreateCase{"DoubledBackslash", nullptr, nullptr, "a\\\\b", 0, {"a\\b"}, nullptr, -1},
        CreateCase{"LevelBlockedByAFile", nullptr, "file", "file\\sub", -1, {}, "file\\sub", -1}),
    [](const testing::TestParamInfo<CreateCase>& param) { return std::string(param.param.name); });

TEST(CreateDirectoryPath, NullAndEmptyPathsAttemptNothing) {
    EXPECT_EQ(CreateDirectoryPath(nullptr), -1);
    EXPECT_EQ(CreateDirectoryPath(""), 0);
}

} // namespace
