#pragma once

// Internal to the Win32 host services: the command line of a program start.

#include <string>
#include <vector>

namespace platform {

// The one command line that gives the started program `arguments` back as
// its argv, by the rules the C runtime and CommandLineToArgvW split it with:
// an argument with a blank, a tab or a quote (or an empty one) is quoted, a
// quote inside is escaped, and the backslashes before a quote are doubled.
// The program's name, the first, is only quoted: those rules take no escape
// in it.
std::string commandLine(const std::vector<std::string>& arguments);

}  // namespace platform
