// The platform's files and directories: disk space, directory creation, shared streams.
#include "platform/files.h"
#include "platform/last_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform = VEKO_KALM::platform;

namespace {

TEST(PlatformFiles, FreeBytesOfATempDirectory) {
    rovikif_test::TempDirectory directory;
    // Starts at 0 so that the check below also proves that the call stored a result.
    std::uint64_t bytes = 0;
    ASSERT_TRUE(platform::GetFreeBytesAvailable(directory.Path().c_str(), &bytes));
    EXPECT_GT(bytes, 0u);
    // A null path is accepted in place of a directory; only the success is checked here, not the
    // amount.
    std::uint64_t current = 0;
    EXPECT_TRUE(platform::GetFreeBytesAvailable(nullptr, &current));
}

TEST(PlatformFiles, FreeBytesOfAMissingDirectoryFail) {
    rovikif_test::TempDirectory directory;
    std::uint64_t bytes = 0;
    EXPECT_FALSE(platform::GetFreeBytesAvailable(directory.Join("missing").c_str(), &bytes));
}

TEST(PlatformFiles, CreatesOneLevelOnly) {
    rovikif_test::TempDirectory directory;
    const std::string child = directory.Join("child");
    EXPECT_TRUE(platform::CreateOneDirectory(child.c_str()));
    EXPECT_TRUE(rovikif_test::FileExists(child));
    // The same path a second time is a failure, not a silent success. The error number is read
    // straight after the failing call, before another call can replace it.
    EXPECT_FALSE(platform::CreateOneDirectory(child.c_str()));
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorAlreadyExists);
    // The parent "a" is never made, so this would take two levels. The call must refuse with "path
    // not found", which a caller can tell from "already exists".
    const std::string nested = directory.Join("a") + rovikif_test::Separator() + "b";
    EXPECT_FALSE(platform::CreateOneDirectory(nested.c_str()));
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorPathNotFound);
}

TEST(PlatformFiles, MakeDirectoryAnswersZeroThenMinusOne) {
    rovikif_test::TempDirectory directory;
    // With the trailing separator, as a directory path built one level at a time has it.
    const std::string child = directory.Join("made") + rovikif_test::Separator();
    EXPECT_EQ(platform::MakeDirectory(child.c_str()), 0);
    EXPECT_EQ(platform::MakeDirectory(child.c_str()), -1);
    // Neither x nor x\y exists, so the call fails. This also shows that backslashes separate
    // levels on every platform: taken as plain characters, they would name a single new directory
    // and the call would succeed.
    EXPECT_EQ(platform::MakeDirectory(directory.Join("x\\y\\z").c_str()), -1);
}

TEST(PlatformFiles, BackslashPathsWork) {
    rovikif_test::TempDirectory directory;
    std::string path = directory.Path() + "\\sub";
    EXPECT_EQ(platform::MakeDirectory(path.c_str()), 0);
    // Looks for "sub" inside the temporary directory, which fails if the backslash became part of
    // a directory name beside it.
    EXPECT_TRUE(rovikif_test::FileExists(directory.Join("sub")));
}

TEST(PlatformFiles, SharedStreamIsReadableByAnotherHandleWhileOpen) {
    rovikif_test::TempDirectory directory;
    const std::string path = directory.Join("shared.txt");
    std::FILE* writer = platform::OpenSharedStream(path.c_str(), "w+");
    ASSERT_NE(writer, nullptr);
    std::fputs("first line\n", writer);
    // The line may still sit in the writer's own buffer; without the flush the second stream could
    // find an empty file.
    std::fflush(writer);

    std::FILE* reader = platform::OpenSharedStream(path.c_str(), "r");
    ASSERT_NE(reader, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, reader), nullptr);
    EXPECT_STREQ(line, "first line\n");

    // A third stream, this one able to write, must open while the writer and the reader are both
    // still open.
    std::FILE* appender = platform::OpenSharedStream(path.c_str(), "a+");
    ASSERT_NE(appender, nullptr);
    std::fclose(appender);
    std::fclose(reader);
    std::fclose(writer);
}

TEST(PlatformFiles, SharedStreamInAMissingDirectoryFails) {
    rovikif_test::TempDirectory directory;
    // Mode "a+" creates a missing file but not its missing directory, so the open gives null.
    const std::string path = directory.Join("missing") + rovikif_test::Separator() + "f.txt";
    EXPECT_EQ(platform::OpenSharedStream(path.c_str(), "a+"), nullptr);
}

TEST(PlatformFiles, NativePathIsTheSystemsOwnNotation) {
#ifdef _WIN32
    EXPECT_EQ(platform::NativePath("C:\\Users\\u\\.VEKO-trace"), "C:\\Users\\u\\.VEKO-trace");
#else
    // Each backslash becomes a slash, the leading one included, so the path stays absolute.
    EXPECT_EQ(platform::NativePath("\\home\\u\\.VEKO-trace"), "/home/u/.VEKO-trace");
#endif
    // An empty path stays empty on both kinds of system and is not turned into "." or a root.
    EXPECT_EQ(platform::NativePath(""), "");
}

} // namespace
