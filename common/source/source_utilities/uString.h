// Text operations of the utility library: formatting into character buffers, replacement
// of every occurrence of a text, splitting at the first occurrence of a delimiter, and text
// from outside made fit for a trace record.
#pragma once

#include "CompilerMacros.h"
#include "source_utilities_error.h"

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace VEKO_KALM {

class uString {
  public:
    // Raised for misuse of the text operations and of the numeric conversions.
    class error : public source_utilities_error {
      public:
        explicit error(const std::string& message) : source_utilities_error(message) {}
    };
};

// printf into a buffer that the caller has sized for the longest possible text. Returns the
// number of characters written without the terminator, or -1 for a formatting error (and
// for a null buffer or format, which write nothing).
int FormatIntoBuffer(char* buffer, const char* format, ...) ROVIKIF_PRINTF_FORMAT(2, 3);
int VFormatIntoBuffer(char* buffer, const char* format, std::va_list arguments);

// printf into a buffer of the given size: the text is cut so that it and its terminator fit,
// and the buffer always ends up holding a terminated text (unless the size is 0). Returns
// the length of the whole text before any cut, so a result of size or more means it was cut;
// -1 for a formatting error, a null buffer or format, or a size of 0.
int FormatIntoBoundedBuffer(char* buffer, std::size_t size, const char* format, ...)
    ROVIKIF_PRINTF_FORMAT(3, 4);
int VFormatIntoBoundedBuffer(char* buffer, std::size_t size, const char* format,
                             std::va_list arguments);

// Replaces every occurrence of the search text in the text, left to right, and returns the
// text's characters. After each replacement the search resumes as many characters after the
// occurrence's start as the search text is long, so it can find an occurrence that begins
// inside the inserted replacement. Only when the replacement holds the search text at an
// offset of that length or more, which would be found again without end, does the search
// resume after the whole replacement. Raises uString::error for a null or empty search text
// or a null replacement; the text is then unchanged.
const char* ReplaceAll(std::string& text, const char* search, const char* replacement);

// Splits the text at the first whole occurrence of the delimiter: first gets what comes
// before it, rest what follows it; both are replaced. Returns 2 when the delimiter occurs,
// otherwise 1 (first gets the whole text, rest is empty) or 0 for an empty text. The text may
// be the characters of either output. Raises uString::error for a null text or delimiter.
int SplitFirst(const char* text, std::string& first, std::string& rest, const char* delimiter);

// Appends the text as a trace record shows text from outside (a path, a variable's value):
// each control character (below 0x20, and 0x7f) as \xNN with two upper-case hexadecimal
// digits, every other byte as it is. A record so stays one line, and no text it quotes
// reads as a record of its own; backslashes, quotes and bytes above 0x7f are unchanged, so
// a Windows path or a name that is no ASCII reads as given.
void AppendEscapingControls(std::string& out, std::string_view text);

// The text as AppendEscapingControls appends it.
inline std::string EscapingControls(std::string_view text) {
    std::string shown;
    AppendEscapingControls(shown, text);
    return shown;
}

} // namespace VEKO_KALM
