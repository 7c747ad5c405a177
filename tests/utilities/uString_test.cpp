// uString: bounded formatting, replacement, splitting, and control characters escaped.
#include "uString.h"

#include "expectations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using rovikif_test::Raises;
using VEKO_KALM::AppendEscapingControls;
using VEKO_KALM::FormatIntoBoundedBuffer;
using VEKO_KALM::FormatIntoBuffer;
using VEKO_KALM::ReplaceAll;
using VEKO_KALM::SplitFirst;
using VEKO_KALM::uString;

namespace {

// ---- formatting into buffers -----------------------------------------------------------

TEST(FormatIntoBuffer, WritesTheWholeTextAndCountsIt) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(FormatIntoBuffer(buffer, "%s-%04d", "cpu", 7), 8);
    EXPECT_STREQ(buffer, "cpu-0007");
    EXPECT_EQ(FormatIntoBuffer(buffer, "%s", ""), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(FormatIntoBuffer, NullBufferOrFormatWritesNothing) {
    char buffer[4] = "abc";
    EXPECT_EQ(FormatIntoBuffer(nullptr, "%d", 1), -1);
    EXPECT_EQ(FormatIntoBuffer(buffer, nullptr), -1);
    EXPECT_STREQ(buffer, "abc");
}

struct BoundedCase {
    std::size_t size;
    const char* expected;
};

class BoundedFormat : public testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedFormat, CutsToTheSizeAndTerminates) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // The text is "value=12345", 11 characters.
    EXPECT_EQ(FormatIntoBoundedBuffer(buffer, GetParam().size, "value=%d", 12345), 11);
    EXPECT_STREQ(buffer, GetParam().expected);
    // Nothing beyond the given size is touched.
    for (std::size_t i = GetParam().size; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], 'x') << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoundedFormat,
                         testing::Values(BoundedCase{1, ""}, BoundedCase{6, "value"},
                                         BoundedCase{11, "value=1234"},
                                         BoundedCase{12, "value=12345"},
                                         BoundedCase{16, "value=12345"}));

TEST(BoundedFormat, SizeZeroOrNullWritesNothing) {
    char buffer[4] = "abc";
    EXPECT_EQ(FormatIntoBoundedBuffer(buffer, 0, "%d", 1), -1);
    EXPECT_EQ(FormatIntoBoundedBuffer(nullptr, 4, "%d", 1), -1);
    EXPECT_EQ(FormatIntoBoundedBuffer(buffer, sizeof buffer, nullptr), -1);
    EXPECT_STREQ(buffer, "abc");
}

// ---- ReplaceAll ------------------------------------------------------------------------

struct ReplaceCase {
    const char* text;
    const char* search;
    const char* replacement;
    const char* expected;
};

class ReplaceAllText : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllText, Replaces) {
    std::string text = GetParam().text;
    const char* result = ReplaceAll(text, GetParam().search, GetParam().replacement);
    EXPECT_EQ(text, GetParam().expected);
    EXPECT_EQ(result, text.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllText,
    testing::Values(
        ReplaceCase{"a/b/c/", "/", "\\", "a\\b\\c\\"},
        ReplaceCase{"C:\\t\\m.dll", ".dll", "", "C:\\t\\m"},
        ReplaceCase{"m.dll.dll", ".dll", "", "m.dll"},
        ReplaceCase{"a.dllb.dll", ".dll", "", "ab.dll"},
        ReplaceCase{"a\\\\\\\\b", "\\\\", "\\", "a\\\\\\b"},
        ReplaceCase{"a\\\\b\\\\c", "\\\\", "\\", "a\\b\\c"},
        ReplaceCase{"abcabc", "bc", "XY", "aXYaXY"}, ReplaceCase{"abab", "ab", "xxa", "xxaxxa"},
        ReplaceCase{"abb", "ab", "xxa", "xxxxa"}, ReplaceCase{"no match", "zz", "y", "no match"},
        ReplaceCase{"", "a", "b", ""},
        // The search resumes inside a replacement that holds the search text
        // before the offset of its length, and finds the occurrence that reaches
        // past the replacement's end into the text that follows.
        ReplaceCase{"abb", "ab", "abXa", "abXabXa"}, ReplaceCase{"aaa", "aa", "aaa", "aaaaa"},
        ReplaceCase{"aaaa", "aa", "aaa", "aaaaaaa"}, ReplaceCase{"abab", "ab", "abX", "abXabX"},
        // A replacement that holds the search text wholly at the offset of its
        // length or later would be found again without end: the search resumes
        // after it instead.
        ReplaceCase{"aXa", "a", "aa", "aaXaa"}, ReplaceCase{"aaa", "a", "ba", "bababa"},
        ReplaceCase{"aa", "a", "bca", "bcabca"}, ReplaceCase{"xyxy", "xy", "xyxy", "xyxyxyxy"},
        ReplaceCase{"aaa", "aa", "aaaa", "aaaaa"}));

struct ReplaceErrorCase {
    const char* search;
    const char* replacement;
    const char* message;
};

class ReplaceAllError : public testing::TestWithParam<ReplaceErrorCase> {};

TEST_P(ReplaceAllError, RaisesAndLeavesTheTextUnchanged) {
    std::string text = "a/b";
    EXPECT_TRUE(Raises<uString::error>(
        [&] { ReplaceAll(text, GetParam().search, GetParam().replacement); }, GetParam().message));
    EXPECT_EQ(text, "a/b");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ReplaceAllError,
    testing::Values(
        ReplaceErrorCase{nullptr, "x",
                         "unable to perform string replacement from null original text"},
        ReplaceErrorCase{nullptr, nullptr,
                         "unable to perform string replacement from null original text"},
        ReplaceErrorCase{"/", nullptr,
                         "unable to perform string replacement with null replacement text"},
        ReplaceErrorCase{"", "x",
                         "unable to perform string replacement from empty original text"}));

// ---- SplitFirst ------------------------------------------------------------------------

struct SplitCase {
    const char* text;
    const char* delimiter;
    const char* first;
    const char* rest;
    int count;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text) << " at " << testing::PrintToString(c.delimiter)
         << " gives " << testing::PrintToString(c.first) << ", " << testing::PrintToString(c.rest)
         << " count " << c.count;
}

class SplitFirstText : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitFirstText, SplitsAtTheFirstOccurrence) {
    std::string first = "old first";
    std::string rest = "old rest";
    EXPECT_EQ(SplitFirst(GetParam().text, first, rest, GetParam().delimiter), GetParam().count);
    EXPECT_EQ(first, GetParam().first);
    EXPECT_EQ(rest, GetParam().rest);
}

TEST_P(SplitFirstText, MayTakeItsTextFromEitherOutput) {
    std::string first;
    std::string rest = GetParam().text;
    EXPECT_EQ(SplitFirst(rest.c_str(), first, rest, GetParam().delimiter), GetParam().count);
    EXPECT_EQ(first, GetParam().first);
    EXPECT_EQ(rest, GetParam().rest);

    first = GetParam().text;
    rest.clear();
    EXPECT_EQ(SplitFirst(first.c_str(), first, rest, GetParam().delimiter), GetParam().count);
    EXPECT_EQ(first, GetParam().first);
    EXPECT_EQ(rest, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFirstText,
    testing::Values(SplitCase{"a\\b\\c", "\\", "a", "b\\c", 2},
                    SplitCase{"abc", "\\", "abc", "", 1}, SplitCase{"", "\\", "", "", 0},
                    SplitCase{"\\abc", "\\", "", "abc", 2}, SplitCase{"abc\\", "\\", "abc", "", 2},
                    SplitCase{"abc", "", "", "abc", 2}, SplitCase{"", "", "", "", 2},
                    SplitCase{"abXYcdXYef", "XY", "ab", "cdXYef", 2},
                    SplitCase{"abXcd", "XY", "abXcd", "", 1}));

TEST(SplitFirst, RaisesForNullTextOrDelimiter) {
    std::string first = "f";
    std::string rest = "r";
    EXPECT_TRUE(Raises<uString::error>([&] { SplitFirst(nullptr, first, rest, nullptr); },
                                       "unable to split null string"));
    EXPECT_TRUE(Raises<uString::error>([&] { SplitFirst("a\\b", first, rest, nullptr); },
                                       "unable to split with null delimeter"));
    EXPECT_EQ(first, "f");
    EXPECT_EQ(rest, "r");
}

// ---- AppendEscapingControls ------------------------------------------------------------

struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};

std::ostream& operator<<(std::ostream& out, const EscapeCase& c) {
    return out << c.name;
}

class EscapingControls : public testing::TestWithParam<EscapeCase> {};

// Appended after what the text holds already.
TEST_P(EscapingControls, WritesEachControlCharacterAsItsHexAndTheRestAsItIs) {
    std::string out = "before|";
    AppendEscapingControls(out, GetParam().text);
    EXPECT_EQ(out, "before|" + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapingControls,
    testing::Values(EscapeCase{"Empty", "", ""},
                    EscapeCase{"Plain", "C:/m/entity.dll", "C:/m/entity.dll"},
                    EscapeCase{"LineFeedAndRecord", "a\nM     07:17:47:909 | RovikIF: call",
                               "a\\x0AM     07:17:47:909 | RovikIF: call"},
                    EscapeCase{"CarriageReturnAndTab", "\r\n\t", "\\x0D\\x0A\\x09"},
                    EscapeCase{"FirstAndLastBelowSpace", std::string("\0\x1f", 2), "\\x00\\x1F"},
                    EscapeCase{"Delete", "x\x7fy", "x\\x7Fy"},
                    EscapeCase{"ControlsOnly", "\x01\x1b", "\\x01\\x1B"},
                    EscapeCase{"SpaceAndTilde", " ~", " ~"},
                    EscapeCase{"BackslashesAndQuotes", "C:\\dir\\\"q\" 'r'", "C:\\dir\\\"q\" 'r'"},
                    EscapeCase{"PercentSigns", "100%s %n %%", "100%s %n %%"},
                    EscapeCase{"Utf8", "\xc3\xa9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac"},
                    EscapeCase{"HighBytesNoUtf8", "\x80\xff", "\x80\xff"}),
    [](const testing::TestParamInfo<EscapeCase>& param) { return std::string(param.param.name); });

} // namespace
