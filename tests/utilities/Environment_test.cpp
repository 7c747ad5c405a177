// The utility library's environment, working-directory and process functions.
#include "Environment.h"

#include "concurrent_reads.h"
#include "expectations.h"
#include "long_directory.h"
#include "platform/environment.h"
#include "platform/processes.h"
#include "source_utilities_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

using rovikif_test::Raises;
using VEKO_KALM::GetCurrentPid;
using VEKO_KALM::GetWorkingDirectory;
using VEKO_KALM::IsProcessRunning;
using VEKO_KALM::ReadEnvironmentVariable;
using VEKO_KALM::source_utilities_error;
using VEKO_KALM::WriteEnvironmentVariable;

namespace platform = VEKO_KALM::platform;

namespace {

// ---- environment variables -------------------------------------------------------------

TEST(EnvironmentVariables, WrittenValueReadsBack) {
    EXPECT_NE(WriteEnvironmentVariable("ROVIKIF_ENV_VALUE", "some value"), 0);
    EXPECT_STREQ(ReadEnvironmentVariable("ROVIKIF_ENV_VALUE"), "some value");
    EXPECT_NE(WriteEnvironmentVariable("ROVIKIF_ENV_VALUE", "changed"), 0);
    EXPECT_STREQ(ReadEnvironmentVariable("ROVIKIF_ENV_VALUE"), "changed");
}

TEST(EnvironmentVariables, UnsetAndEmptyBothReadAsEmptyText) {
    ASSERT_NE(platform::RemoveEnvironmentValue("ROVIKIF_ENV_UNSET"), 0);
    const char* unset = ReadEnvironmentVariable("ROVIKIF_ENV_UNSET");
    ASSERT_NE(unset, nullptr);
    EXPECT_STREQ(unset, "");
    EXPECT_NE(WriteEnvironmentVariable("ROVIKIF_ENV_EMPTY", ""), 0);
    const char* empty = ReadEnvironmentVariable("ROVIKIF_ENV_EMPTY");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
}

TEST(EnvironmentVariables, ReadOnOneThreadLeavesAnotherThreadsTextAlone) {
    WriteEnvironmentVariable("ROVIKIF_ENV_FIRST", "first");
    WriteEnvironmentVariable("ROVIKIF_ENV_SECOND", "second");
    const char* mine = ReadEnvironmentVariable("ROVIKIF_ENV_FIRST");
    // The other thread's last read is of the other variable: had the threads one text in
    // common, this thread's would now read "second".
    const char* theirs = nullptr;
    std::string theirFirst;
    std::thread([&] {
        theirFirst = ReadEnvironmentVariable("ROVIKIF_ENV_FIRST");
        theirs = ReadEnvironmentVariable("ROVIKIF_ENV_SECOND");
    }).join();
    EXPECT_EQ(theirFirst, "first");
    EXPECT_STREQ(theirs, "second");
    EXPECT_STREQ(mine, "first");
    // The same thread's next read replaces its own text only.
    EXPECT_STREQ(ReadEnvironmentVariable("ROVIKIF_ENV_SECOND"), "second");
    EXPECT_STREQ(ReadEnvironmentVariable("ROVIKIF_ENV_FIRST"), "first");
    EXPECT_STREQ(theirs, "second");
}

TEST(EnvironmentVariables, ManyThreadsReadAtOnce) {
    EXPECT_EQ(rovikif_test::RunConcurrentReads(64, 200), 0);
}

TEST(EnvironmentVariables, ReadsHoldWhileOtherThreadsWrite) {
    EXPECT_EQ(rovikif_test::RunConcurrentReadsAndWrites(8, 4, 500), 0);
}

#ifdef _WIN32
// Windows keeps at most 32766 characters in a variable, so no value reaches the buffer's end.
constexpr std::size_t kLongestValue = VEKO_KALM::kEnvironmentValueSize - 2;
#else
// 32767 characters and the terminator fill the buffer exactly.
constexpr std::size_t kLongestValue = VEKO_KALM::kEnvironmentValueSize - 1;
#endif

TEST(EnvironmentVariables, LongestValueReadsWhole) {
    const std::string value(kLongestValue, 'v');
    ASSERT_NE(WriteEnvironmentVariable("ROVIKIF_ENV_LONG", value.c_str()), 0);
    EXPECT_EQ(ReadEnvironmentVariable("ROVIKIF_ENV_LONG"), value);
}

TEST(EnvironmentVariables, ValueBeyondTheBufferReadsAsEmpty) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps no value that long";
#else
    const std::string value(VEKO_KALM::kEnvironmentValueSize, 'v');
    ASSERT_NE(WriteEnvironmentVariable("ROVIKIF_ENV_TOO_LONG", value.c_str()), 0);
    EXPECT_STREQ(ReadEnvironmentVariable("ROVIKIF_ENV_TOO_LONG"), "");
#endif
}

TEST(EnvironmentVariables, NullArgumentsRaiseNameFirst) {
    struct Case {
        const char* name;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "v", "failed set an environment variable name to null"},
        {nullptr, nullptr, "failed set an environment variable name to null"},
        {"ROVIKIF_ENV_NULL", nullptr, "failed set an environment variable value to null"},
    };
    WriteEnvironmentVariable("ROVIKIF_ENV_NULL", "kept");
    for (const Case& c : cases) {
        EXPECT_TRUE(Raises<source_utilities_error>(
            [&] { WriteEnvironmentVariable(c.name, c.value); }, c.message));
    }
    EXPECT_STREQ(ReadEnvironmentVariable("ROVIKIF_ENV_NULL"), "kept");
    EXPECT_TRUE(Raises<source_utilities_error>([] { ReadEnvironmentVariable(nullptr); },
                                               "failed set an environment variable name to null"));
}

// ---- working directory -----------------------------------------------------------------

TEST(WorkingDirectory, ReplacesTheOutputWithTheCurrentDirectory) {
    rovikif_test::TempDirectory directory;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory.Path());
    std::string output = "old contents";
    const char* result = GetWorkingDirectory(output);
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, output.c_str());
    EXPECT_EQ(std::filesystem::path(output), std::filesystem::path(directory.Path()));
}

TEST(WorkingDirectory, PathBeyond259CharactersRaises) {
    rovikif_test::TempDirectory directory;
    rovikif_test::LongWorkingDirectory deep(directory.Path());
    if (!deep.Entered())
        GTEST_SKIP() << "this platform refuses a working directory beyond 259 characters";
    std::string output = "unchanged";
    EXPECT_TRUE(Raises<source_utilities_error>([&] { GetWorkingDirectory(output); },
                                               "failed to get current working directory"));
    EXPECT_EQ(output, "unchanged");
}

// ---- processes -------------------------------------------------------------------------

TEST(Processes, ThisProcessIsRunning) {
    const std::uint64_t self = GetCurrentPid();
    EXPECT_EQ(self, platform::CurrentProcessId());
    EXPECT_EQ(IsProcessRunning(self), self);
}

TEST(Processes, ZeroAndIdsBeyond32BitsAreNotRunning) {
    EXPECT_EQ(IsProcessRunning(0), 0u);
    // The low 32 bits name this very process; the id as a whole names none.
    EXPECT_EQ(IsProcessRunning((std::uint64_t{1} << 32) | GetCurrentPid()), 0u);
}

TEST(Processes, EndedChildIsNotRunning) {
    rovikif_test::TempDirectory directory;
    const std::string pidFile = directory.Join("child.pid");
    const std::string releaseFile = directory.Join("release");
    // Released before it starts: the child writes its id and ends at once.
    rovikif_test::WriteFile(releaseFile, "go");
    rovikif_test::ChildProcess ended(rovikif_test::ProgramPath("platform_child"),
                                     {"wait", pidFile, releaseFile});
    ASSERT_EQ(ended.Wait(), 0);
    const std::string pidText = rovikif_test::ReadFile(pidFile);
    ASSERT_FALSE(pidText.empty());
    const std::uint64_t child = std::stoull(pidText);
    EXPECT_NE(child, GetCurrentPid());
    EXPECT_EQ(IsProcessRunning(child), 0u);
}

} // namespace
