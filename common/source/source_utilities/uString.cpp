// uString: formatting into bounded buffers, replacement and splitting of texts, control
// characters escaped for a record.
#include "uString.h"

#include <cstdio>
#include <cstring>

namespace VEKO_KALM {

int FormatIntoBuffer(char* buffer, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int written = VFormatIntoBuffer(buffer, format, arguments);
    va_end(arguments);
    return written;
}

int VFormatIntoBuffer(char* buffer, const char* format, std::va_list arguments) {
    if (buffer == nullptr || format == nullptr)
        return -1;
    const int written = std::vsprintf(buffer, format, arguments);
    return written < 0 ? -1 : written;
}

int FormatIntoBoundedBuffer(char* buffer, std::size_t size, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const int length = VFormatIntoBoundedBuffer(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

int VFormatIntoBoundedBuffer(char* buffer, std::size_t size, const char* format,
                             std::va_list arguments) {
    if (buffer == nullptr || format == nullptr || size == 0)
        return -1;
    const int length = std::vsnprintf(buffer, size, format, arguments);
    // Terminate even where the runtime library leaves a cut text open or fails half-way.
    buffer[size - 1] = '\0';
    if (length < 0)
        buffer[0] = '\0';
    return length < 0 ? -1 : length;
}

const char* ReplaceAll(std::string& text, const char* search, const char* replacement) {
    if (search == nullptr)
        throw uString::error("unable to perform string replacement from null original text");
    if (replacement == nullptr)
        throw uString::error("unable to perform string replacement with null replacement text");
    if (*search == '\0')
        throw uString::error("unable to perform string replacement from empty original text");

    const std::string::size_type searchLength = std::strlen(search);
    const std::string::size_type replacementLength = std::strlen(replacement);
    // The search resumes searchLength characters after an occurrence's start. What it finds
    // there lies after the inserted replacement or reaches past its end, so each replacement
    // uses up at least one character of the original text, and the loop ends. Only a search
    // text that lies wholly inside the replacement from offset searchLength on would be found
    // again without end: then alone the search resumes after the whole replacement.
    const bool refindsItself =
        std::string(replacement).find(search, searchLength) != std::string::npos;
    const std::string::size_type step = refindsItself ? replacementLength : searchLength;
    std::string::size_type position = 0;
    while ((position = text.find(search, position, searchLength)) != std::string::npos) {
        text.replace(position, searchLength, replacement, replacementLength);
        position += step;
    }
    return text.c_str();
}

int SplitFirst(const char* text, std::string& first, std::string& rest, const char* delimiter) {
    if (text == nullptr)
        throw uString::error("unable to split null string");
    if (delimiter == nullptr)
        throw uString::error("unable to split with null delimeter");

    // The text may be the characters of an output: copy it before either is written.
    const std::string whole(text);
    const std::string::size_type position = whole.find(delimiter);
    if (position == std::string::npos) {
        first = whole;
        rest.clear();
        return whole.empty() ? 0 : 1;
    }
    first = whole.substr(0, position);
    rest = whole.substr(position + std::strlen(delimiter));
    return 2;
}

void AppendEscapingControls(std::string& out, std::string_view text) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::size_t plain = 0; // where the bytes not appended yet begin
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != 0x7f)
            continue;
        out.append(text, plain, i - plain);
        const char escaped[] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xf]};
        out.append(escaped, sizeof escaped);
        plain = i + 1;
    }
    out.append(text, plain, text.size() - plain);
}

} // namespace VEKO_KALM
