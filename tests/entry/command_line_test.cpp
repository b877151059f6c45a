#include "entry/command_line.h"

#include <gtest/gtest.h>

namespace {

using entry::Request;

struct LineCase {
    std::vector<std::string> arguments;
    Request request;
    bool allFileTypes;
    bool quick = false;
};

TEST(CommandLine, TellsWhatTheArgumentsAskFor) {
    const std::vector<LineCase> cases = {
        {{}, Request::OpenWindow, false},
        {{"--backup"}, Request::Backup, false},
        {{"--backup", "--all-file-types"}, Request::Backup, true},
        {{"--all-file-types", "--backup"}, Request::Backup, true},
        {{"--backup", "--quick"}, Request::Backup, false, true},
        {{"--quick", "--all-file-types", "--backup"}, Request::Backup, true, true},
        {{"--quick"}, Request::Invalid, false},
        {{"--backup", "--quick", "--quick"}, Request::Invalid, false},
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
        if (c.request == Request::Backup) {
            EXPECT_EQ(line.allFileTypes, c.allFileTypes) << shown;
            EXPECT_EQ(line.quick, c.quick) << shown;
        }
        EXPECT_EQ(line.problem.empty(), c.request != Request::Invalid) << shown;
    }
}

}  // namespace
