// uFile: shared streams and whole writes.
#include "uFile.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

using rovikif_test::ReadFile;
using rovikif_test::TempDirectory;
using rovikif_test::WriteFile;
using VEKO_KALM::uFile;

namespace {

std::uint32_t WriteText(uFile& file, const std::string& text) {
    return file.Write(text.data(), text.size());
}

TEST(uFile, NeverOpenedFileWritesNothing) {
    uFile file("never-opened.txt", "a+");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(WriteText(file, "data"), 0u);
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.GetName(), "never-opened.txt");
}

TEST(uFile, NullNameIsEmpty) {
    uFile file(nullptr, nullptr);
    EXPECT_EQ(file.GetName(), "");
    EXPECT_EQ(file.GetMode(), nullptr);
}

TEST(uFile, OpenInAMissingDirectoryFails) {
    TempDirectory directory;
    const std::string path = directory.Join("missing") + rovikif_test::Separator() + "f.txt";
    uFile file(nullptr, nullptr);
    EXPECT_FALSE(file.Open(path.c_str(), "a+"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(WriteText(file, "data"), 0u);
    EXPECT_FALSE(file.Flush());
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(rovikif_test::FileExists(path));
}

TEST(uFile, OpenWithoutAModeFails) {
    TempDirectory directory;
    uFile file(nullptr, nullptr);
    EXPECT_FALSE(file.Open(directory.Join("f.txt").c_str(), nullptr));
    EXPECT_FALSE(file.IsOpen());
}

struct ModeCase {
    const char* mode;
    const char* expected;
};

class uFileMode : public testing::TestWithParam<ModeCase> {};

TEST_P(uFileMode, WritesAfterOrOverTheOldContents) {
    TempDirectory directory;
    const std::string path = directory.Join("f.txt");
    WriteFile(path, "old|");
    uFile file(nullptr, nullptr);
    ASSERT_TRUE(file.Open(path.c_str(), GetParam().mode));
    EXPECT_STREQ(file.GetMode(), GetParam().mode);
    EXPECT_EQ(WriteText(file, "new"), 3u);
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadFile(path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, uFileMode,
                         testing::Values(ModeCase{"a+", "old|new"}, ModeCase{"w+", "new"}));

TEST(uFile, ReopensTheStoredNameAfterAClose) {
    TempDirectory directory;
    const std::string path = directory.Join("f.txt");
    uFile file(nullptr, nullptr);
    ASSERT_TRUE(file.Open(path.c_str(), "w+"));
    WriteText(file, "first|");
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.Close());

    ASSERT_TRUE(file.Open(nullptr, "a+"));
    EXPECT_EQ(file.GetName(), path);
    WriteText(file, "second");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(path), "first|second");
}

TEST(uFile, OpeningAnOpenFileAgainClosesTheEarlierStream) {
    TempDirectory directory;
    const std::string first = directory.Join("first.txt");
    const std::string second = directory.Join("second.txt");
    uFile file(nullptr, nullptr);
    ASSERT_TRUE(file.Open(first.c_str(), "w+"));
    WriteText(file, "one");
    ASSERT_TRUE(file.Open(second.c_str(), "w+"));
    WriteText(file, "two");
    EXPECT_TRUE(file.Close());
    // The earlier stream was closed, and so flushed, by the second open.
    EXPECT_EQ(ReadFile(first), "one");
    EXPECT_EQ(ReadFile(second), "two");
}

TEST(uFile, OtherHandlesReadAndWriteTheFileWhileItIsOpen) {
    TempDirectory directory;
    const std::string path = directory.Join("shared.txt");
    uFile file(nullptr, nullptr);
    ASSERT_TRUE(file.Open(path.c_str(), "a+"));
    WriteText(file, "written|");
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(ReadFile(path), "written|");

    uFile other(path.c_str(), nullptr);
    ASSERT_TRUE(other.Open(nullptr, "a+"));
    WriteText(other, "other|");
    EXPECT_TRUE(other.Close());
    WriteText(file, "again");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(path), "written|other|again");
}

} // namespace
