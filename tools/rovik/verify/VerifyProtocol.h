// The lines a verify child writes for its parent: a mark, a keyword and fields separated by
// tabs, each field with its backslashes, tabs and line feeds escaped. Lines without the mark
// are the module's own output and are passed over.
#pragma once

#include <string>
#include <vector>

namespace rovik {
namespace verify {

constexpr const char* kLineMark = "\x1erovik-verify\t";

std::string EscapeField(const std::string& text);
std::string UnescapeField(const std::string& text);

// The line for the fields: mark, fields joined by tabs, a line feed.
std::string ProtocolLine(const std::vector<std::string>& fields);
// The fields of a line that carries the mark; false for any other line.
bool ParseProtocolLine(const std::string& line, std::vector<std::string>& fields);

// Writes the line to standard output at once, whole (a lock keeps threads' lines apart).
void SendLine(const std::vector<std::string>& fields);

} // namespace verify
} // namespace rovik
