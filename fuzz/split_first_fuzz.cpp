// SplitFirst against a model, called with a separate text and with the characters of either
// of its own outputs as the text.
#include "fuzz_input.h"
#include "uString.h"

#include <cstdint>
#include <string>

namespace {

struct Split {
    // 2 when the delimiter was found, 1 for a text without it, 0 for an empty text without it.
    int result;
    std::string first;
    std::string rest;
};

// The leftmost occurrence decides: "a,b,c" at "," gives 2, "a" and "b,c". An empty delimiter
// matches at index 0, even in an empty text, and leaves the whole text in rest.
Split Model(const std::string& text, const std::string& delimiter) {
    // Adding on the left keeps the unsigned sizes from wrapping when the delimiter is longer than
    // the text.
    for (std::size_t i = 0; i + delimiter.size() <= text.size(); ++i)
        if (text.compare(i, delimiter.size(), delimiter) == 0)
            return {2, text.substr(0, i), text.substr(i + delimiter.size())};
    return {text.empty() ? 0 : 1, text, ""};
}

void Expect(const Split& expected, int result, const std::string& first, const std::string& rest,
            const std::string& what) {
    FUZZ_CHECK(result == expected.result && first == expected.first && rest == expected.rest,
               what + " gave " + std::to_string(result) + " " + fuzz::Printable(first) + " " +
                   fuzz::Printable(rest) + ", expected " + std::to_string(expected.result) + " " +
                   fuzz::Printable(expected.first) + " " + fuzz::Printable(expected.rest));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    // Text stops at a NUL, so c_str() later hands over each string whole; an input that runs out
    // leaves the remaining ones empty.
    const std::string text = input.Text();
    const std::string delimiter = input.Text();
    // What the outputs hold before: they are replaced, never appended to.
    const std::string firstBefore = input.Text();
    const std::string restBefore = input.Text();
    const Split expected = Model(text, delimiter);
    const std::string what = fuzz::Printable(text) + " at " + fuzz::Printable(delimiter);

    std::string first = firstBefore;
    std::string rest = restBefore;
    int result = VEKO_KALM::SplitFirst(text.c_str(), first, rest, delimiter.c_str());
    Expect(expected, result, first, rest, what);

    // The text pointer now points into first itself, so writing that output too early would change
    // what is still being read. The expected split comes from the separate copy and still holds.
    first = text;
    rest = restBefore;
    result = VEKO_KALM::SplitFirst(first.c_str(), first, rest, delimiter.c_str());
    Expect(expected, result, first, rest, what + " (the text is the first output)");

    // Both outputs are set again because the call before overwrote them.
    first = firstBefore;
    rest = text;
    result = VEKO_KALM::SplitFirst(rest.c_str(), first, rest, delimiter.c_str());
    Expect(expected, result, first, rest, what + " (the text is the rest output)");
    return 0;
}
