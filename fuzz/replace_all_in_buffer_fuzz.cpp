// ReplaceAllInBuffer against a model, in a buffer of exactly the given capacity: occurrences
// replaced left to right without overlap and never searched for inside a replacement, all
// of them or, when the result and its terminator would not fit, none.
#include "fuzz_input.h"
#include "uTime.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Replaced {
    int count;
    std::string text;
};

Replaced Model(const std::string& text, int capacity, const std::string& pattern,
               const std::string& replacement) {
    if (pattern.empty())
        return {0, text};
    std::string result;
    int count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, pattern.size(), pattern) == 0) {
            result += replacement;
            i += pattern.size();
            ++count;
        } else {
            result += text[i++];
        }
    }
    if (count == 0 || result.size() + 1 > static_cast<std::size_t>(capacity))
        return {0, text};
    return {count, result};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    // The capacity is the text's own room plus up to 255 bytes.
    const unsigned extra = input.Number<std::uint8_t>();
    const std::string text = input.Text();
    const std::string pattern = input.Text();
    const std::string replacement = input.Text();
    const int capacity = static_cast<int>(text.size() + 1 + extra);

    std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(capacity)]);
    std::memcpy(buffer.get(), text.c_str(), text.size() + 1);
    const int count =
        VEKO_KALM::ReplaceAllInBuffer(buffer.get(), capacity, pattern.c_str(), replacement.c_str());
    const Replaced expected = Model(text, capacity, pattern, replacement);
    const std::string got(buffer.get(), strnlen(buffer.get(), static_cast<std::size_t>(capacity)));
    FUZZ_CHECK(count == expected.count && got == expected.text,
               fuzz::Printable(text) + " capacity " + std::to_string(capacity) + " " +
                   fuzz::Printable(pattern) + " -> " + fuzz::Printable(replacement) + " gave " +
                   std::to_string(count) + " " + fuzz::Printable(got) + ", expected " +
                   std::to_string(expected.count) + " " + fuzz::Printable(expected.text));
    return 0;
}
