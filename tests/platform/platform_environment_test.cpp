// The platform's environment service: the Windows results on every platform.
#include "platform/environment.h"
#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace platform = VEKO_KALM::platform;

namespace {

// The count returned leaves out the terminator: "hello world" is 5 + 1 + 5 = 11 characters. The
// terminator must still be written to the buffer, because the string comparison reads up to it.
TEST(PlatformEnvironment, ValueRoundTripsWithItsLength) {
    ASSERT_NE(platform::SetEnvironmentValue("ROVIKIF_TEST_VALUE", "hello world"), 0);
    char buffer[64];
    EXPECT_EQ(platform::GetEnvironmentValue("ROVIKIF_TEST_VALUE", buffer, sizeof buffer), 11u);
    EXPECT_STREQ(buffer, "hello world");
}

TEST(PlatformEnvironment, UnsetAndEmptyBothReadAsZero) {
    char buffer[16] = "untouched";
    // Removal has to report success even when the variable does not exist. It also clears a value
    // that the process may have inherited from its parent.
    ASSERT_NE(platform::RemoveEnvironmentValue("ROVIKIF_TEST_UNSET"), 0);
    EXPECT_EQ(platform::GetEnvironmentValue("ROVIKIF_TEST_UNSET", buffer, sizeof buffer), 0u);
    // Setting an empty value succeeds, yet the read gives 0 just as for an unset name, so a caller
    // cannot tell the two apart by the returned count.
    ASSERT_NE(platform::SetEnvironmentValue("ROVIKIF_TEST_EMPTY", ""), 0);
    EXPECT_EQ(platform::GetEnvironmentValue("ROVIKIF_TEST_EMPTY", buffer, sizeof buffer), 0u);
}

TEST(PlatformEnvironment, ShortBufferGetsTheSizeNeeded) {
    ASSERT_NE(platform::SetEnvironmentValue("ROVIKIF_TEST_LONG", "0123456789"), 0);
    // One byte short: the digits alone would fill it. A failed read counts the terminator (11) and
    // a successful one does not (10), so a result not below the buffer size means that the value
    // did not fit.
    char buffer[10];
    // Ten characters and the terminator.
    EXPECT_EQ(platform::GetEnvironmentValue("ROVIKIF_TEST_LONG", buffer, sizeof buffer), 11u);
    char exact[11];
    EXPECT_EQ(platform::GetEnvironmentValue("ROVIKIF_TEST_LONG", exact, sizeof exact), 10u);
    EXPECT_STREQ(exact, "0123456789");
}

TEST(PlatformEnvironment, RemovedVariableIsGone) {
    ASSERT_NE(platform::SetEnvironmentValue("ROVIKIF_TEST_REMOVED", "x"), 0);
    ASSERT_NE(platform::RemoveEnvironmentValue("ROVIKIF_TEST_REMOVED"), 0);
    char buffer[8];
    EXPECT_EQ(platform::GetEnvironmentValue("ROVIKIF_TEST_REMOVED", buffer, sizeof buffer), 0u);
}

// A name is found by its beginning (the whole name, or less; never more than the name, nor
// a value that begins so); Windows answers true whatever the prefix.
TEST(PlatformEnvironment, NamesAreFoundByTheirBeginning) {
    ASSERT_NE(platform::SetEnvironmentValue("ROVIKIF_TEST_PREFIXED_NAME", "x"), 0);
    // Here the prefix asked for below stands only after the equals sign, so a search through whole
    // NAME=value entries must match at the start of the entry.
    ASSERT_NE(platform::SetEnvironmentValue("ROVIKIF_TEST_HOLDER", "ROVIKIF_TEST_IN_A_VALUE"), 0);
    EXPECT_TRUE(platform::MayHaveNamesStartingWith("ROVIKIF_TEST_PREFIXED"));
    EXPECT_TRUE(platform::MayHaveNamesStartingWith("ROVIKIF_TEST_PREFIXED_NAME"));
#ifndef _WIN32
    EXPECT_FALSE(platform::MayHaveNamesStartingWith("ROVIKIF_TEST_PREFIXED_NAME_AND_MORE"));
    EXPECT_FALSE(platform::MayHaveNamesStartingWith("ROVIKIF_TEST_IN_A"));
    // No other name set in these tests begins with this prefix, so the answer has to turn false
    // once the variable is removed; an answer remembered from the earlier calls would fail here.
    ASSERT_NE(platform::RemoveEnvironmentValue("ROVIKIF_TEST_PREFIXED_NAME"), 0);
    EXPECT_FALSE(platform::MayHaveNamesStartingWith("ROVIKIF_TEST_PREFIXED"));
#endif
}

TEST(PlatformEnvironment, ProfileDirectoryIsAlwaysThere) {
    char buffer[512];
    // A value too long for the buffer passes too, since the size needed is also above 0.
    EXPECT_GT(platform::GetEnvironmentValue("USERPROFILE", buffer, sizeof buffer), 0u);
}

TEST(PlatformWorkingDirectory, MatchesTheCurrentPath) {
    char buffer[4096];
    ASSERT_NE(platform::GetWorkingDirectoryPath(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(std::filesystem::path(buffer), std::filesystem::current_path());
}

TEST(PlatformWorkingDirectory, BufferTooSmallFails) {
    // Room for one character and the terminator, so the test relies on a working directory whose
    // path is longer than "/".
    char buffer[2];
    EXPECT_EQ(platform::GetWorkingDirectoryPath(buffer, sizeof buffer), nullptr);
}

} // namespace
