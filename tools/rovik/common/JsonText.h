// JSON text for rovik's reports: strings written with their escapes, whatever bytes they hold.
// Written here rather than taken from a JSON library: the common ones refuse or replace bytes
// that are not UTF-8 (a module's error text may hold any), where rovik keeps each as \u00XX
// and writes DEL as \u007f; and the timeline's events are streamed one by one, never held
// as one document.
#pragma once

#include <string>
#include <string_view>

namespace rovik {

// The text as a JSON string, in quotes: `"` and `\` escaped, the control characters as \b,
// \f, \n, \r, \t or \u00XX (DEL as \u007f). Well-formed UTF-8 sequences stay as they are;
// every other byte (a stray continuation byte, an overlong or cut-short sequence, a
// surrogate, a code point past U+10FFFF) is written as \u00XX, the code point of that byte's
// value, so that the output is always valid UTF-8 and no byte is lost.
std::string JsonString(std::string_view text);

// JsonString of the text, or null for a null pointer.
std::string JsonStringOrNull(const char* text);

} // namespace rovik
