/*
 * Joins arguments with single blanks into one line, quoting those that splitting would otherwise
 * change; the first follows simpler quoting than the rest.
 */
#include "platform/win32/command_line.h"

namespace platform {

namespace {

bool needsQuotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string::npos;
}

void appendQuoted(std::string& line, const std::string& argument) {
    if (!needsQuotes(argument)) {
        line += argument;
        return;
    }
    line += '"';
    // Backslashes are held back until the next character is known: two before a quote go out as
    // five, two before a letter as two.
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each stands doubled.
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');  // before the closing quote
    line += '"';
}

}  // namespace

std::string commandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0) {
            line += needsQuotes(arguments[0]) ? '"' + arguments[0] + '"' : arguments[0];
        } else {
            line += ' ';
            appendQuoted(line, arguments[i]);
        }
    }
    return line;
}

}  // namespace platform
