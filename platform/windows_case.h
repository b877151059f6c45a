#pragma once

// Upper case as Windows makes it, for the Windows path rules on any host.

#include <string>
#include <string_view>

namespace platform {

// `text` (UTF-8) with every letter upper-cased as Windows upper-cases it
// (CharUpperBuffW): one code point for one, so "ß" stays "ß", "é" is "É",
// "ÿ" is "Ÿ" and Greek and Cyrillic letters take their capitals. On the
// Windows host the system itself maps it; elsewhere windowsUpperCaseOf
// does, code point by code point, and bytes that are not UTF-8 stay as they
// are. Never throws but for a lack of memory.
std::string windowsUpperCase(std::string_view text);

// The upper case Windows gives the code point `c`, from a table of what its
// CharUpperBuffW gives (the Windows tests hold the table to the call for
// every code point); `c` itself when Windows keeps it.
char32_t windowsUpperCaseOf(char32_t c) noexcept;

}  // namespace platform
