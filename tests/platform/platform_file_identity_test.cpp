// The identity of an open file: two spellings of one path, existing or made by the open, are
// one file; two files are two; an emptied file is written anew from its start.
#include "platform/file_identity.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform = VEKO_KALM::platform;

namespace {

// Two paths, relative to a directory that holds sub/ and, where links can be made, link ->
// sub.
struct SpellingCase {
    const char* name;
    std::string first;
    std::string second;
    bool existing; // the file is there before it is opened
    bool same;
    bool needsLink;
};

void PrintTo(const SpellingCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<SpellingCase> kSpellings = {
    {"OnePath", "sub/a.txt", "sub/a.txt", true, true, false},
    {"DotSegments", "sub/a.txt", "./sub/../sub/./a.txt", true, true, false},
    {"DotSegmentsOfANewFile", "sub/new.txt", "sub/.././sub/new.txt", false, true, false},
    {"ThroughALinkToTheDirectory", "sub/a.txt", "link/a.txt", true, true, true},
    {"NewFileThroughALinkToTheDirectory", "sub/new.txt", "link/new.txt", false, true, true},
    {"TwoFiles", "sub/a.txt", "sub/b.txt", true, false, false},
    {"TwoNewFiles", "sub/new.txt", "sub/other.txt", false, false, false},
};

class PlatformFileIdentity : public testing::TestWithParam<SpellingCase> {};

TEST_P(PlatformFileIdentity, TellsOneFileFromTwo) {
    const SpellingCase& c = GetParam();
    rovikif_test::TempDirectory directory;
    const std::filesystem::path root = directory.Path();
    std::filesystem::create_directory(root / "sub");
    rovikif_test::WriteFile((root / "sub" / "a.txt").string(), "a");
    rovikif_test::WriteFile((root / "sub" / "b.txt").string(), "b");
    if (c.needsLink) {
        std::error_code error;
        std::filesystem::create_directory_symlink(root / "sub", root / "link", error);
        if (error)
            GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    }
    ASSERT_EQ(std::filesystem::exists(root / c.first), c.existing);
    // Opened to be written without being cut, as rovik timeline opens its outputs.
    std::FILE* first = std::fopen((root / c.first).string().c_str(), "ab");
    std::FILE* second = std::fopen((root / c.second).string().c_str(), "ab");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    platform::FileIdentity one, other;
    EXPECT_TRUE(platform::IdentifyOpenFile(first, one));
    EXPECT_TRUE(platform::IdentifyOpenFile(second, other));
    EXPECT_EQ(one == other, c.same);
    EXPECT_EQ(one != other, !c.same);
    std::fclose(first);
    std::fclose(second);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformFileIdentity, testing::ValuesIn(kSpellings),
                         [](const testing::TestParamInfo<SpellingCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(PlatformFileIdentity, EmptiedFileIsWrittenFromItsStart) {
    rovikif_test::TempDirectory directory;
    const std::string path = directory.Join("page.html");
    rovikif_test::WriteFile(path, "what was there before, longer than what comes");
    std::FILE* stream = std::fopen(path.c_str(), "ab");
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(platform::EmptyOpenFile(stream));
    std::fputs("new", stream);
    std::fclose(stream);
    EXPECT_EQ(rovikif_test::ReadFile(path), "new");
}

} // namespace
