/*
 * Checks the services the program takes from its host: the time stamp, its own folder, the opening
 * of internet shortcuts and the starting of programs. The shortcut test passes in a starter that
 * records commands, so nothing is opened; the starter tests use the host's real one, but only with
 * commands that cannot run.
 */
#include "platform/program_folder.h"
#include "platform/program_starter.h"
#include "platform/time_stamp.h"

#include <gtest/gtest.h>

#include "platform/desktop_programs.h"
#include "platform/failure.h"
#include "platform/path_rules.h"
#include "platform/text_file.h"
#include "platform/url_opener.h"
#include "tests/support/recording_starter.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(TimeStamp, IsMonthDayYearHourPointMinute) {
    std::tm afternoon{};
    // std::tm counts years from 1900 and months from 0, so month 9 is October and prints as 10.
    afternoon.tm_year = 2001 - 1900;
    afternoon.tm_mon = 9;
    afternoon.tm_mday = 8;
    afternoon.tm_hour = 14;
    afternoon.tm_min = 5;
    EXPECT_EQ(platform::formatTimeStamp(afternoon), "10-08-2001 14.05");
    // The current time is not known here, so only the width is compared: 16 characters, which
    // holds only if each field is padded.
    EXPECT_EQ(platform::timeStamp().size(), std::string("mm-dd-yyyy hh.mm").size());
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
    const std::string folder = platform::programFolder();
    ASSERT_FALSE(folder.empty());
    // The folder comes without a trailing separator, so callers add one before a file name, as the
    // check below does.
    EXPECT_NE(folder.back(), platform::separator(platform::hostStyle()));
    const std::string executable = platform::hostStyle() == platform::PathStyle::Windows ? "platform_tests.exe"
                                                                                         : "platform_tests";
    EXPECT_TRUE(platform::plainFileExists(folder + platform::separator(platform::hostStyle()) + executable));
}

TEST(ProgramFolder, IsTheExecutablesFolderWhenItsUserCanWriteIt) {
    test_support::TempDir folder;
    EXPECT_EQ(platform::programFolderFor(folder.path()), folder.path());
}

TEST(UrlOpener, ReadsTheAddressFromTheShortcutAndStartsTheHostsOpener) {
    test_support::TempDir dir;
    const std::string shortcut = dir / "TEMP.URL";
    platform::writeLinesAtomically(shortcut, {"[InternetShortcut]", "URL=https://x.example/a b;c"});
    test_support::RecordingStarter starter;
    platform::openInternetShortcut(shortcut, starter);
    ASSERT_EQ(starter.started.size(), 1u);
    // The space and the semicolon must reach the command unchanged.
    EXPECT_EQ(starter.started[0], platform::urlOpenerCommand(shortcut, "https://x.example/a b;c"));

    platform::writeLinesAtomically(shortcut, {"[InternetShortcut]"});
    EXPECT_THROW(platform::openInternetShortcut(shortcut, starter), platform::Failure);
}

TEST(ProgramStarter, AMissingProgramIsAFailure) {
    EXPECT_THROW(platform::hostProgramStarter().start({"/nonexistent/program"}), platform::Failure);
    // An empty command names no program at all and has to fail in the same way.
    EXPECT_THROW(platform::hostProgramStarter().start({}), platform::Failure);
}

}  // namespace
