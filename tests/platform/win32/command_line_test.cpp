/*
 * Checks command line quoting from both sides: the arguments must give the expected line, and the
 * system's own splitter must turn that line back into the arguments. The second half also proves
 * the expected lines themselves.
 */
#include "platform/win32/command_line.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/win32/text_encoding.h"

namespace {

struct QuotingCase {
    std::vector<std::string> arguments;
    std::string line;
};

class CommandLine : public testing::TestWithParam<QuotingCase> {};

// The line is what the system's own splitter gives back as the arguments.
std::vector<std::string> splitBySystem(const std::string& line) {
    int count = 0;
    // The splitter reads the first argument, the program's name, without backslash escapes, so the
    // cases keep theirs in later arguments.
    LPWSTR* split = CommandLineToArgvW(platform::wideFromUtf8(line).c_str(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(platform::utf8FromWide(split[i]));
    // The array and its strings are one block, freed once, after the copies are made.
    LocalFree(split);
    return arguments;
}

TEST_P(CommandLine, QuotesSoTheProgramGetsItsArgumentsBack) {
    const QuotingCase& c = GetParam();
    EXPECT_EQ(platform::commandLine(c.arguments), c.line);
    EXPECT_EQ(splitBySystem(c.line), c.arguments);
}

// Backslashes are doubled only before a quote. Two before a quote inside an argument become five:
// four for the pair and one for the quote. A last backslash doubles before the closing quote, but
// stays single in C:\x\, which needs no quotes.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(QuotingCase{{"notepad", "C:\\JOBS\\velmora.log"}, "notepad C:\\JOBS\\velmora.log"},
                    QuotingCase{{"notepad", "C:\\Program Files\\x\\velmora.log"},
                                "notepad \"C:\\Program Files\\x\\velmora.log\""},
                    QuotingCase{{"rundll32.exe", "shdocvw.dll,OpenURL", "C:\\a b\\temp.url"},
                                "rundll32.exe shdocvw.dll,OpenURL \"C:\\a b\\temp.url\""},
                    QuotingCase{{"C:\\Program Files\\p.exe", ""}, "\"C:\\Program Files\\p.exe\" \"\""},
                    QuotingCase{{"p", "say \"hi\""}, "p \"say \\\"hi\\\"\""},
                    QuotingCase{{"p", "C:\\end with\\"}, "p \"C:\\end with\\\\\""},
                    QuotingCase{{"p", "a\\\\\"b"}, "p \"a\\\\\\\\\\\"b\""},
                    QuotingCase{{"p", "C:\\x\\"}, "p C:\\x\\"}));

}  // namespace
