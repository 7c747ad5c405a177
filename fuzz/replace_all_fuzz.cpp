// ReplaceAll against a model of its walk: each search resumes as many characters after the
// occurrence's start as the search text is long, or after the whole replacement when the
// replacement holds the search text at that offset or later.
#include "fuzz_input.h"
#include "uString.h"

#include <cstdint>
#include <string>

namespace {

// The first occurrence of the search text at or after the position, found byte by byte.
std::size_t Find(const std::string& text, const std::string& search, std::size_t from) {
    for (std::size_t i = from; i + search.size() <= text.size(); ++i)
        if (text.compare(i, search.size(), search) == 0)
            return i;
    return std::string::npos;
}

std::string Model(std::string text, const std::string& search, const std::string& replacement) {
    const bool refindsItself = Find(replacement, search, search.size()) != std::string::npos;
    const std::size_t step = refindsItself ? replacement.size() : search.size();
    std::size_t position = 0;
    while ((position = Find(text, search, position)) != std::string::npos) {
        text.replace(position, search.size(), replacement);
        position += step;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::string original = input.Text();
    const std::string search = input.Text();
    const std::string replacement = input.Text();
    const std::string what = fuzz::Printable(original) + " " + fuzz::Printable(search) + " -> " +
                             fuzz::Printable(replacement);

    std::string text = original;
    if (search.empty()) {
        bool raised = false;
        try {
            VEKO_KALM::ReplaceAll(text, search.c_str(), replacement.c_str());
        } catch (const VEKO_KALM::uString::error&) {
            raised = true;
        }
        FUZZ_CHECK(raised && text == original, what + ": an empty search text must raise");
        return 0;
    }
    const char* result = VEKO_KALM::ReplaceAll(text, search.c_str(), replacement.c_str());
    FUZZ_CHECK(result == text.c_str(), what + ": the text's own characters are returned");
    const std::string expected = Model(original, search, replacement);
    FUZZ_CHECK(text == expected,
               what + " gave " + fuzz::Printable(text) + ", expected " + fuzz::Printable(expected));
    return 0;
}
