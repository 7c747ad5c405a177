// Conversion between integers and text through the standard string streams.
#pragma once

#include "uString.h"

#include <cstdint>
#include <ios>
#include <sstream>
#include <string>
#include <type_traits>

namespace VEKO_KALM {

namespace number_text_detail {

// The type a value is extracted as: the character types go through a 32-bit integer of
// their signedness so that digits read as a number, not as one character. Plain char does
// not: it reads one character.
template <typename T> struct Extracted { using type = T; };
template <> struct Extracted<signed char> { using type = std::int32_t; };
template <> struct Extracted<unsigned char> { using type = std::uint32_t; };

// Both conversions take integer types only: a floating-point value written with a large
// precision overflows the stack inside the standard library. The constraint removes the
// other types from overload resolution, so using one fails to compile.
template <typename T> using IfInteger = std::enable_if_t<std::is_integral<T>::value, int>;

} // namespace number_text_detail

// Appends the integer's text to the output and returns the output. Each of flags (added to the
// stream's initial ones), precision, width and fill is applied only when not 0; all 0 gives
// plain decimal. The text is read back as one white-space-delimited word, so blank fill is
// lost while any other fill character remains.
template <typename T, number_text_detail::IfInteger<T> = 0>
std::string& AppendNumber(std::string& output, T value, int flags = 0, int precision = 0,
                          int width = 0, char fill = '\0') {
    std::stringstream stream(std::ios_base::in | std::ios_base::out);
    if (flags != 0)
        stream.flags(stream.flags() | static_cast<std::ios_base::fmtflags>(flags));
    if (precision != 0)
        stream.precision(static_cast<std::streamsize>(precision));
    if (width != 0)
        stream.width(width);
    if (fill != '\0')
        stream.fill(fill);
    stream << value;
    std::string word;
    stream >> word;
    output += word;
    return output;
}

// Reads a number in decimal, in octal after a leading "0" or in hexadecimal after "0x" or
// "0X", as the standard extraction reads it: leading blanks skipped, digits taken as far as
// they go, no digit giving 0, too large a value giving the largest one, a minus sign negating
// modulo the type's range. None of these is reported. Raises uString::error for a null or
// empty text.
template <typename T = std::uint64_t, number_text_detail::IfInteger<T> = 0>
T ParseNumber(const char* text) {
    if (text == nullptr)
        throw uString::error("unable to convert null string to numeric");
    if (*text == '\0')
        throw uString::error("unable to convert empty string to numeric");

    std::stringstream stream(std::ios_base::in | std::ios_base::out);
    if (text[0] != '0')
        stream << text;
    else if (text[1] == '\0')
        stream << 0;
    else if (text[1] == 'x' || text[1] == 'X') {
        if (text[2] == '\0')
            stream << 0;
        else
            stream << std::hex << (text + 2);
    } else
        stream << std::oct << (text + 1);

    typename number_text_detail::Extracted<T>::type value{};
    stream >> value;
    return static_cast<T>(value);
}

} // namespace VEKO_KALM
