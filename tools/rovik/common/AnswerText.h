// How rovik writes the values in its answers: texts between quotes, numbers in hexadecimal.
#pragma once

#include <string>

namespace rovik {

// The text between quotes, with line feeds, quotes and backslashes escaped.
std::string Quoted(const char* text);
// "0x1f".
std::string Hex(unsigned long long value);

} // namespace rovik
