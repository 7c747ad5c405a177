// Reading a fuzz input as a few fixed-size numbers followed by NUL-separated texts, a layout
// that seed files can be written in by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next bytes as a little-endian integer; missing bytes read as 0.
    template <typename T> T Number() {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            if (position_ < size_)
                bits |= static_cast<std::uint64_t>(data_[position_++]) << (8 * i);
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The bytes up to the next NUL (consumed, not returned) or to the end.
    std::string Text() {
        std::string text;
        while (position_ < size_ && data_[position_] != 0)
            text += static_cast<char>(data_[position_++]);
        if (position_ < size_)
            ++position_;
        return text;
    }

    // Every byte not consumed yet, NULs included.
    std::string Rest() {
        std::string rest(reinterpret_cast<const char*>(data_) + position_, size_ - position_);
        position_ = size_;
        return rest;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A failed check is a finding: print what differs and abort, so that libFuzzer keeps the
// input.
inline void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::Fail(#condition, (detail));                                                    \
    } while (false)

// The text with every byte outside printable ASCII written as \xNN, for messages; a long
// text is shown by its start and its length.
inline std::string Printable(const std::string& text) {
    constexpr std::size_t kShown = 160;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    out += "\"";
    if (text.size() > kShown)
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

} // namespace fuzz
