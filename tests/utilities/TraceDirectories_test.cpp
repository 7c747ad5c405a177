#include "TraceDirectories.h"

#include "Environment.h"
#include "expectations.h"
#include "platform/platform.h"
#include "source_utilities_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

void ExpectNoProfileError(std::string& output) {
    EXPECT_TRUE(rovikif_test::Raises<source_utilities_error>(
        [&] { GetTraceDataDirectory(output); },
        "failed to read environment variable \"USERPROFILE\""));
}

TEST(TraceRoot, EmptyProfileRaises) {
    ASSERT_NE(WriteEnvironmentVariable("USERPROFILE", ""), 0);
    std::string output = "unchanged";
    ExpectNoProfileError(output);
    EXPECT_EQ(output, "unchanged");
}

TEST(TraceRoot, UnsetProfileRaises) {
    // POSIX stands in HOME for a missing profile, so both go.
    VEKO_KALM::platform::RemoveEnvironmentValue("USERPROFILE");
    VEKO_KALM::platform::RemoveEnvironmentValue("HOME");
    std::string output = "unchanged";
    ExpectNoProfileError(output);
    EXPECT_EQ(output, "unchanged");
}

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

class CreateDirectories : public testing::Test {
  protected:
    // The path below the temp directory, in backslash notation.
    std::string Below(const std::string& relative) const {
        return Backslashed(base_.Path()) + "\\" + relative;
    }
    bool IsDirectory(const std::string& relative) const {
        return fs::is_directory(base_.Path() + rovikif_test::Separator() + relative);
    }

    rovikif_test::TempDirectory base_;
};

TEST_F(CreateDirectories, CreatesEveryMissingLevelAndReportsTheLast) {
    const std::string path = Below("a\\b\\c");
    EXPECT_EQ(CreateDirectoryPath(path.c_str()), 0);
    // Each level exists, so each was made after its parent.
    EXPECT_TRUE(IsDirectory("a"));
    EXPECT_TRUE(IsDirectory(std::string("a") + rovikif_test::Separator() + "b"));
    EXPECT_TRUE(IsDirectory(std::string("a") + rovikif_test::Separator() + "b" +
                            rovikif_test::Separator() + "c"));
    // Everything exists now: the last attempt fails.
    EXPECT_EQ(CreateDirectoryPath(path.c_str()), -1);
}

TEST_F(CreateDirectories, CreatesOnlyTheMissingLevelBelowAnExistingOne) {
    ASSERT_TRUE(fs::create_directory(base_.Path() + rovikif_test::Separator() + "a"));
    EXPECT_EQ(CreateDirectoryPath(Below("a\\b").c_str()), 0);
    EXPECT_TRUE(IsDirectory(std::string("a") + rovikif_test::Separator() + "b"));
}

TEST_F(CreateDirectories, TrailingBackslashAddsNoLevel) {
    EXPECT_EQ(CreateDirectoryPath(Below("a\\b\\").c_str()), 0);
    EXPECT_TRUE(IsDirectory(std::string("a") + rovikif_test::Separator() + "b"));
    EXPECT_EQ(CreateDirectoryPath(Below("a\\b\\").c_str()), -1);
}

TEST_F(CreateDirectories, DoubledBackslashDoesNotStopTheWalk) {
    // The empty level between the two backslashes fails as an existing directory; the walk
    // goes on and makes b.
    EXPECT_EQ(CreateDirectoryPath(Below("a\\\\b").c_str()), 0);
    EXPECT_TRUE(IsDirectory(std::string("a") + rovikif_test::Separator() + "b"));
}

TEST_F(CreateDirectories, LevelBlockedByAFileFails) {
    rovikif_test::WriteFile(base_.Join("file"), "x");
    EXPECT_EQ(CreateDirectoryPath(Below("file\\sub").c_str()), -1);
    EXPECT_FALSE(fs::exists(base_.Join("file") + rovikif_test::Separator() + "sub"));
}

TEST(CreateDirectoryPath, NullAndEmptyPathsAttemptNothing) {
    EXPECT_EQ(CreateDirectoryPath(nullptr), -1);
    EXPECT_EQ(CreateDirectoryPath(""), 0);
}

} // namespace
