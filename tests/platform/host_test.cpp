#include "platform/program_folder.h"
#include "platform/program_starter.h"
#include "platform/time_stamp.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/failure.h"
#include "platform/text_file.h"
#include "platform/url_opener.h"
#include "tests/support/child.h"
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

TEST(ProgramFolder, IsTheExecutablesFolderWhenItsUserCanWriteIt) {
    test_support::TempDir folder;
    EXPECT_EQ(platform::programFolderFor(folder.path()), folder.path());
}

// An installed program: its folder cannot be written by the user who runs it.
// Root, whom no permission bit stops, becomes an unprivileged user in a child.
class InstalledProgramFolder : public testing::Test {
protected:
    static constexpr uid_t kUser = 65534;

    InstalledProgramFolder() {
        chmod(work.path().c_str(), 0755);
        test_support::makeFolders(executableFolder);
        chmod(executableFolder.c_str(), 0555);
        for (const std::string& own : {home, answers}) {
            test_support::makeFolders(own);
            if (geteuid() == 0) chown(own.c_str(), kUser, kUser);
        }
    }

    // The folder programFolderFor gives in a child with this environment, or
    // the description of its failure.
    std::string programFolderWith(const char* dataHome, const char* homeVariable) {
        const std::string answer = answers + "/answer";
        const int code = test_support::runInChild([&] {
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0)) return 3;
            dataHome != nullptr ? setenv("XDG_DATA_HOME", dataHome, 1) : unsetenv("XDG_DATA_HOME");
            homeVariable != nullptr ? setenv("HOME", homeVariable, 1) : unsetenv("HOME");
            std::string result;
            try {
                result = platform::programFolderFor(executableFolder);
            } catch (const platform::Failure& failure) {
                result = "failure: " + failure.description();
            }
            platform::writeLinesAtomically(answer, {result});
            return 0;
        });
        if (code != 0) return "child ended with " + std::to_string(code);
        return platform::readLines(answer).at(0);
    }

    test_support::TempDir work;
    const std::string home = work / "home";
    const std::string answers = work / "answers";
    const std::string executableFolder = work / "usr/bin";
};

TEST_F(InstalledProgramFolder, IsTheUsersDataFolderMadeOnFirstUseForThatUserAlone) {
    const std::string dataFolder = home + "/.local/share/brisquel-drawing-backup";
    EXPECT_EQ(programFolderWith(nullptr, home.c_str()), dataFolder);
    struct stat st {};
    ASSERT_EQ(stat(dataFolder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(programFolderWith(nullptr, home.c_str()), dataFolder) << "and found there the next time";

    const std::string dataHome = home + "/data";
    EXPECT_EQ(programFolderWith(dataHome.c_str(), home.c_str()), dataHome + "/brisquel-drawing-backup");
    EXPECT_EQ(programFolderWith("relative/data", home.c_str()), dataFolder) << "a relative XDG_DATA_HOME is ignored";
    EXPECT_EQ(programFolderWith(nullptr, nullptr),
              "failure: Neither XDG_DATA_HOME nor HOME names the user's data folder");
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
