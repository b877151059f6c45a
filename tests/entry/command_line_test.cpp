/*
 * Checks how program arguments become a request, and that the help text fits the host it is
 * written for. The parsing test runs a table of argument lists through parseCommandLine and
 * compares the request, the options of a backup and whether a problem is reported. The help test
 * asks usageText for each host's text and searches it for words that must or must not appear.
 * Neither test starts a backup or opens a window.
 */
#include "entry/command_line.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using entry::Request;

struct LineCase {
    // Without the program's name: an empty list is a start with no arguments.
    std::vector<std::string> arguments;
    Request request;
    bool allFileTypes;
    bool quick = false;
    // No value means the option was not given, which differs from 0, a number that may be asked
    // for.
    std::optional<unsigned> keepVersions = std::nullopt;
};

TEST(CommandLine, TellsWhatTheArgumentsAskFor) {
    // Options may come in any order, but they need --backup and may not be repeated. An unknown
    // word with two dashes is refused, so the misspelt --bakup does not open the window, while a
    // plain "backup" does. Qt's options are accepted only without --backup.
    const std::vector<LineCase> cases = {
        {{}, Request::OpenWindow, false},
        {{"--backup"}, Request::Backup, false},
        {{"--backup", "--all-file-types"}, Request::Backup, true},
        {{"--all-file-types", "--backup"}, Request::Backup, true},
        {{"--backup", "--quick"}, Request::Backup, false, true},
        {{"--quick", "--all-file-types", "--backup"}, Request::Backup, true, true},
        {{"--quick"}, Request::Invalid, false},
        {{"--backup", "--quick", "--quick"}, Request::Invalid, false},
        {{"--backup", "--keep-versions", "3"}, Request::Backup, false, false, 3},
        {{"--keep-versions", "0", "--quick", "--backup"}, Request::Backup, false, true, 0},
        {{"--backup", "--keep-versions"}, Request::Invalid, false},
        {{"--backup", "--keep-versions", "-1"}, Request::Invalid, false},
        {{"--backup", "--keep-versions", "10000"}, Request::Invalid, false},
        {{"--backup", "--keep-versions", "2", "--keep-versions", "2"}, Request::Invalid, false},
        {{"--keep-versions", "2"}, Request::Invalid, false},
        {{"--list-versions", "/home/ann/plan.dwg"}, Request::ListVersions, false},
        {{"--list-versions"}, Request::Invalid, false},
        {{"--list-versions", "a", "b"}, Request::Invalid, false},
        {{"--help"}, Request::Help, false},
        {{"--version"}, Request::Version, false},
        {{"--all-file-types"}, Request::Invalid, true},
        {{"--backup", "--backup"}, Request::Invalid, false},
        {{"--backup", "--verbose"}, Request::Invalid, false},
        {{"--help", "--backup"}, Request::Invalid, false},
        {{"--bakup"}, Request::Invalid, false},
        {{"--backup", "-platform", "offscreen"}, Request::Invalid, false},
        // Qt's own, for the window, as it always took them.
        {{"-platform", "offscreen"}, Request::OpenWindow, false},
        {{"-style", "fusion", "-display", ":1"}, Request::OpenWindow, false},
        {{"backup"}, Request::OpenWindow, false},
    };
    for (const LineCase& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        const entry::CommandLine line = entry::parseCommandLine(c.arguments);
        EXPECT_EQ(line.request, c.request) << shown;
        // The options are compared for a backup alone, so their values in the other rows, such as
        // true for a lone --all-file-types, have no effect.
        if (c.request == Request::Backup) {
            EXPECT_EQ(line.allFileTypes, c.allFileTypes) << shown;
            EXPECT_EQ(line.quick, c.quick) << shown;
            EXPECT_EQ(line.keepVersions, c.keepVersions) << shown;
        }
        // A problem text has to come with each invalid request and with no other.
        EXPECT_EQ(line.problem.empty(), c.request != Request::Invalid) << shown;
    }
}

}  // namespace

namespace {

// Each host's help speaks of that host alone: its folders, its executables
// and how it stops and schedules a run.
TEST(CommandLine, HelpSpeaksOfItsOwnHost) {
    struct HelpCase {
        // Passed to usageText as an argument, so both texts are checked whichever host runs the
        // test.
        platform::PathStyle host;
        std::vector<const char*> says;
        std::vector<const char*> never;
    };
    // In the --backup entry that ends in a quote, the help itself shows a backslash before the
    // inner quote, as the program is quoted within an argument already in quotes.
    const HelpCase cases[] = {
        {platform::PathStyle::Windows,
         {"%LOCALAPPDATA%\\Brisquel Drawing Backup", "drawing-backup.exe ", "drawing-backup-unattended.exe --backup",
          "Ctrl+C or Ctrl+Break", "schtasks /create /tn \"Brisquel Drawing Backup\" /sc daily",
          "drawing-backup-unattended.exe\\\" --backup\"", "schtasks /query /tn \"Brisquel Drawing Backup\" /v",
          "Last Result"},
         {"XDG", ".local/share", "SIGTERM", "SIGINT", "terminal"}},
        {platform::PathStyle::Posix,
         {"$XDG_DATA_HOME/brisquel-drawing-backup", "SIGTERM", "Usage: drawing-backup [QT-OPTION...]"},
         {"%LOCALAPPDATA%", ".exe", "schtasks", "Ctrl+Break"}},
    };
    for (const HelpCase& c : cases) {
        const std::string help = entry::usageText(c.host);
        // The search is for exact substrings, case included, so ".exe" among the words to avoid
        // rules out any executable name with that ending.
        for (const char* words : c.says) EXPECT_NE(help.find(words), std::string::npos) << words << "\n" << help;
        for (const char* words : c.never) EXPECT_EQ(help.find(words), std::string::npos) << words << "\n" << help;
    }
}

}  // namespace
