// Numbers read from and written into texts.
#include "NumberText.h"

#include "expectations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

using rovikif_test::Raises;
using VEKO_KALM::AppendNumber;
using VEKO_KALM::ParseNumber;
using VEKO_KALM::source_utilities_error;
using VEKO_KALM::uString;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// ---- the error types -------------------------------------------------------------------

TEST(ErrorTypes, FormOneChainOfBases) {
    static_assert(std::is_base_of<std::runtime_error, source_utilities_error>::value, "");
    static_assert(std::is_base_of<source_utilities_error, uString::error>::value, "");
    try {
        throw uString::error("text");
    } catch (const source_utilities_error& error) {
        EXPECT_STREQ(error.what(), "text");
        const source_utilities_error copy = error;
        EXPECT_STREQ(copy.what(), "text");
    }
}

// ---- ParseNumber -----------------------------------------------------------------------

struct ParseCase {
    const char* text;
    std::uint64_t expected;
};

class ParseNumberReading : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberReading, GivesTheStreamExtraction) {
    EXPECT_EQ(ParseNumber(GetParam().text), GetParam().expected) << "text: " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumberReading,
    testing::Values(
        ParseCase{"12", 12}, ParseCase{"12abc", 12}, ParseCase{" 12", 12}, ParseCase{"abc", 0},
        ParseCase{"0", 0}, ParseCase{"0x", 0}, ParseCase{"0X", 0}, ParseCase{"0x1F", 31},
        ParseCase{"0X1f", 31}, ParseCase{"0xfg", 15}, ParseCase{"017", 15}, ParseCase{"010", 8},
        ParseCase{"09", 0}, ParseCase{"00", 0}, ParseCase{" 0x1F", 0}, ParseCase{"+5", 5},
        ParseCase{"-1", kMax}, ParseCase{"-2", kMax - 1}, ParseCase{"18446744073709551615", kMax},
        ParseCase{"18446744073709551616", kMax}, ParseCase{"99999999999999999999", kMax},
        ParseCase{"0xFFFFFFFFFFFFFFFFF", kMax}));

TEST(ParseNumber, RaisesForNullAndEmptyText) {
    EXPECT_TRUE(Raises<uString::error>([] { ParseNumber(nullptr); },
                                       "unable to convert null string to numeric"));
    EXPECT_TRUE(Raises<uString::error>([] { ParseNumber(""); },
                                       "unable to convert empty string to numeric"));
}

TEST(ParseNumber, ReadsDigitsIntoCharacterTypesAsNumbers) {
    EXPECT_EQ(ParseNumber<signed char>("65"), 65);
    EXPECT_EQ(ParseNumber<signed char>("-7"), -7);
    EXPECT_EQ(ParseNumber<unsigned char>("0x41"), 65);
    EXPECT_EQ(ParseNumber<unsigned char>("017"), 15);
    // Plain char is extracted directly: one character.
    EXPECT_EQ(ParseNumber<char>("65"), '6');
    EXPECT_EQ(ParseNumber<std::int32_t>("-42"), -42);
}

// ---- AppendNumber ----------------------------------------------------------------------

struct AppendCase {
    const char* label;
    std::int32_t value;
    int flags;
    int precision;
    int width;
    char fill;
    const char* expected;
};

void PrintTo(const AppendCase& c, std::ostream* out) {
    *out << c.label << ": " << c.value << " flags " << c.flags << " precision " << c.precision
         << " width " << c.width << " fill " << testing::PrintToString(c.fill) << " gives "
         << testing::PrintToString(c.expected);
}

class AppendNumberText : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendNumberText, AppendsOneWord) {
    const AppendCase& c = GetParam();
    std::string output = "n=";
    EXPECT_EQ(&AppendNumber(output, c.value, c.flags, c.precision, c.width, c.fill), &output);
    EXPECT_EQ(output, std::string("n=") + c.expected) << c.label;
}

const int kLeft = static_cast<int>(std::ios_base::left);
const int kHex = static_cast<int>(std::ios_base::hex);
const int kShowPos = static_cast<int>(std::ios_base::showpos);

INSTANTIATE_TEST_SUITE_P(
    Formats, AppendNumberText,
    testing::Values(AppendCase{"plain", 42, 0, 0, 0, '\0', "42"},
                    AppendCase{"negative", -42, 0, 0, 0, '\0', "-42"},
                    AppendCase{"zero fill", 42, 0, 0, 5, '0', "00042"},
                    AppendCase{"blank fill is lost", 42, 0, 0, 5, '\0', "42"},
                    AppendCase{"left adjusted", 42, kLeft, 0, 5, ' ', "42"},
                    AppendCase{"left adjusted star fill", 42, kLeft, 0, 5, '*', "42***"},
                    AppendCase{"hex flag adds to decimal", 255, kHex, 0, 0, '\0', "255"},
                    AppendCase{"flags are added", 42, kShowPos, 0, 0, '\0', "+42"},
                    AppendCase{"precision leaves integers alone", 42, 0, 3, 0, '\0', "42"}));

TEST(AppendNumber, WritesTheFullUnsigned64BitRange) {
    std::string output = "id ";
    AppendNumber(output, kMax, 0, 0, 0, '\0');
    EXPECT_EQ(output, "id 18446744073709551615");
    AppendNumber(output, std::uint64_t{0}, 0, 0, 0, '\0');
    EXPECT_EQ(output, "id 184467440737095516150");
}

// ---- integer types only ----------------------------------------------------------------

template <typename T, typename = void> struct Appendable : std::false_type {};
template <typename T>
struct Appendable<T, std::void_t<decltype(AppendNumber(std::declval<std::string&>(),
                                                       std::declval<T>(), 0, 0, 0, '\0'))>>
    : std::true_type {};

template <typename T, typename = void> struct Parseable : std::false_type {};
template <typename T>
struct Parseable<T, std::void_t<decltype(ParseNumber<T>(std::declval<const char*>()))>>
    : std::true_type {};

// A floating-point value with a large precision would overflow the stack inside the
// standard library: the conversions refuse every type but the integers at compile time.
static_assert(Appendable<std::int32_t>::value && Appendable<std::uint64_t>::value &&
                  Appendable<unsigned char>::value,
              "integers are appended");
static_assert(!Appendable<double>::value && !Appendable<float>::value &&
                  !Appendable<long double>::value && !Appendable<const char*>::value,
              "only integers are appended");
static_assert(Parseable<std::uint64_t>::value && Parseable<signed char>::value,
              "integers are parsed");
static_assert(!Parseable<double>::value && !Parseable<std::string>::value,
              "only integers are parsed");

} // namespace
