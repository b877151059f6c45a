#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/desktop_programs.h"
#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/process_setup.h"
#include "platform/program_folder.h"
#include "platform/program_starter.h"
#include "platform/text_file.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"

namespace {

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

// A data folder another user could write holds a log and a lock of theirs to
// turn: one made beforehand by another user, with the log a link to a file
// of the user's, or the user's own left open to others, is refused.
TEST_F(InstalledProgramFolder, IsRefusedWhenAnotherUserOwnsItOrMayWriteIt) {
    if (geteuid() != 0) GTEST_SKIP() << "making a folder as another user takes root";
    const std::string shared = work / "shared";
    test_support::makeFolders(shared);
    chmod(shared.c_str(), 01777);
    const std::string planted = shared + "/brisquel-drawing-backup";
    const std::string startUp = home + "/.profile";
    ASSERT_EQ(test_support::runInChild([&] {
                  if (setresgid(kUser - 1, kUser - 1, kUser - 1) != 0 || setresuid(kUser - 1, kUser - 1, kUser - 1) != 0) return 3;
                  if (mkdir(planted.c_str(), 0777) != 0 || chmod(planted.c_str(), 0777) != 0) return 4;
                  return symlink(startUp.c_str(), (planted + "/VelMora.log").c_str()) == 0 ? 0 : 5;
              }),
              0);
    EXPECT_EQ(programFolderWith(shared.c_str(), home.c_str()),
              "failure: The folder belongs to another user (uid " + std::to_string(kUser - 1) + ")");
    EXPECT_FALSE(platform::pathExists(startUp));

    const std::string own = home + "/.local/share/brisquel-drawing-backup";
    ASSERT_EQ(programFolderWith(nullptr, home.c_str()), own);
    for (const mode_t open : {0720, 0702, 0777}) {
        chmod(own.c_str(), open);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(open));
        EXPECT_EQ(programFolderWith(nullptr, home.c_str()),
                  std::string("failure: Other users may write to the folder (mode ") + mode + ")");
    }
    chmod(own.c_str(), 0755);
    EXPECT_EQ(programFolderWith(nullptr, home.c_str()), own) << "readable by others is no harm";
}

// An installation is never written into, even by a user who could write
// it (root can write them all): a system program folder, or a prefix's bin
// folder beside the program's desktop entry, as a staging install has it.
// A folder of the user's own without that entry (a build, a copy) is kept.
TEST(InstalledProgram, NeverHoldsTheProgramsFilesWhoeverMayWriteIt) {
    test_support::TempDir work;
    const std::string home = work / "home";
    const std::string staged = work / "stage/usr/bin";
    const std::string copied = work / "copy/bin";
    test_support::makeFolders(staged);
    test_support::makeFolders(copied);
    test_support::writeFile(work / "stage/usr/share/applications/brisquel-drawing-backup.desktop", "[Desktop Entry]\n");
    const std::string dataFolder = home + "/.local/share/brisquel-drawing-backup";
    const std::string answer = work / "answer";
    const auto programFolderOf = [&](const std::string& executableFolder) {
        const int code = test_support::runInChild([&] {
            setenv("HOME", home.c_str(), 1);
            unsetenv("XDG_DATA_HOME");
            platform::writeLinesAtomically(answer, {platform::programFolderFor(executableFolder)});
            return 0;
        });
        return code == 0 ? platform::readLines(answer).at(0) : "child ended with " + std::to_string(code);
    };
    for (const char* system : {"/usr/bin", "/bin", "/usr/local/bin", "/opt/brisquel/bin"}) {
        EXPECT_EQ(programFolderOf(system), dataFolder) << system;
    }
    EXPECT_EQ(programFolderOf(staged), dataFolder);
    EXPECT_EQ(programFolderOf(copied), copied) << "a bin folder with no desktop entry beside it";
    EXPECT_EQ(programFolderOf(work.path()), work.path());
}

TEST(PosixProgramStarter, StartsWithoutAShell) {
    test_support::TempDir dir;
    // A shell would expand the quote and the redirection; argv leaves them as text.
    platform::hostProgramStarter().start({"touch", dir / "a'b>c"});
    for (int i = 0; i < 500 && !platform::plainFileExists(dir / "a'b>c"); ++i) usleep(10000);
    EXPECT_TRUE(platform::plainFileExists(dir / "a'b>c"));
}

// The program ignores SIGPIPE and SIGXFSZ for itself; what it starts has
// them at their default.
// A stop request is noted, the first one kept, and the program lives on to
// answer it; a second one of the same kind ends it as the default would.
TEST(PosixStopSignals, TheFirstRequestIsNotedAndASecondOfItsKindEndsTheProgram) {
    for (const int first : {SIGTERM, SIGINT}) {
        const int other = first == SIGTERM ? SIGINT : SIGTERM;
        const int code = test_support::runInChild([&] {
            platform::catchStopSignals();
            if (platform::stopSignal() != 0) return 3;
            raise(first);
            if (platform::stopSignal() != first) return 4;
            raise(other);
            if (platform::stopSignal() != first) return 5;
            raise(first);
            return 6;
        });
        EXPECT_EQ(code, 128 + first) << strsignal(first);
    }
}

TEST(PosixProgramStarter, StartsProgramsWithTheSignalsThisOneIgnoresAtTheirDefault) {
    test_support::TempDir dir;
    const std::string status = dir / "status";
    const int code = test_support::runInChild([&] {
        platform::prepareProcess();
        // Whole once under its name.
        platform::hostProgramStarter().start(
            {"sh", "-c", "cat /proc/$$/status > \"$0.part\" && mv \"$0.part\" \"$0\"", status});
        for (int i = 0; i < 500 && !platform::plainFileExists(status); ++i) usleep(10000);
        return 0;
    });
    ASSERT_EQ(code, 0);
    const std::vector<std::string> lines = platform::readLines(status);
    const auto ignored =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("SigIgn:", 0) == 0; });
    ASSERT_NE(ignored, lines.end());
    const unsigned long long mask = std::stoull(ignored->substr(7), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << *ignored;
    EXPECT_EQ(mask & (1ull << (SIGXFSZ - 1)), 0u) << *ignored;
}

TEST(PosixDesktopPrograms, TheDesktopOpensTheLogAndTheAddress) {
    EXPECT_EQ(platform::textEditorCommand("/p/VelMora.log"), (std::vector<std::string>{"xdg-open", "/p/VelMora.log"}));
    EXPECT_EQ(platform::urlOpenerCommand("/p/TEMP.URL", "https://x.example/"),
              (std::vector<std::string>{"xdg-open", "https://x.example/"}));
}

}  // namespace
