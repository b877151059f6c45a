#include "platform/host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/text_file.h"
#include "platform/url_opener.h"
#include "tests/support/recording_starter.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(TimeStamp, IsMonthDayYearHourPointMinute) {
    std::tm afternoon{};
    afternoon.tm_year = 2001 - 1900;
    afternoon.tm_mon = 9;
    afternoon.tm_mday = 8;
    afternoon.tm_hour = 14;
    afternoon.tm_min = 5;
    EXPECT_EQ(platform::formatTimeStamp(afternoon), "10-08-2001 14.05");
    EXPECT_EQ(platform::timeStamp().size(), std::string("mm-dd-yyyy hh.mm").size());
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
    const std::string folder = platform::programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(platform::plainFileExists(folder + "/platform_tests"));
}

TEST(UrlOpener, ReadsTheAddressFromTheShortcutAndPassesItAsOneArgument) {
    test_support::TempDir dir;
    platform::writeLinesAtomically(dir / "TEMP.URL", {"[InternetShortcut]", "URL=https://x.example/a b;c"});
    test_support::RecordingStarter starter;
    platform::openInternetShortcut(dir / "TEMP.URL", starter);
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0], (std::vector<std::string>{"xdg-open", "https://x.example/a b;c"}));

    platform::writeLinesAtomically(dir / "TEMP.URL", {"[InternetShortcut]"});
    EXPECT_THROW(platform::openInternetShortcut(dir / "TEMP.URL", starter), platform::Failure);
}

TEST(ProgramStarter, StartsWithoutAShellAndReportsAMissingProgram) {
    test_support::TempDir dir;
    // A shell would expand the quote and the redirection; argv leaves them as text.
    platform::hostProgramStarter().start({"touch", dir / "a'b>c"});
    for (int i = 0; i < 500 && !platform::plainFileExists(dir / "a'b>c"); ++i) usleep(10000);
    EXPECT_TRUE(platform::plainFileExists(dir / "a'b>c"));
    EXPECT_THROW(platform::hostProgramStarter().start({"/nonexistent/program"}), platform::Failure);
}

}  // namespace
