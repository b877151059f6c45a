/*
 * Checks where the program keeps its files: in the executable's folder if that can be written and
 * is no installation, otherwise in a folder under the user's local application data. The tests
 * call programFolderFor with folders they make or choose, some of them in or beside the real
 * Program Files, and MadeFolder removes those again.
 */
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/program_folder.h"
#include "platform/win32/text_encoding.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)));
    const std::string folder = path == nullptr ? std::string() : platform::utf8FromWide(path);
    // The system allocated the path, so it is freed here once copied; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    return folder;
}

std::string usersFolder() { return knownFolder(FOLDERID_LocalAppData) + "\\Brisquel Drawing Backup"; }

// A folder of this test's own beside the system's, removed again.
class MadeFolder {
public:
    // The parts are joined without a separator. "\\Drawing Backup Test" therefore lands inside the
    // parent, while " Copies" makes a sibling such as "C:\Program Files Copies 1234". The process
    // number keeps runs at the same time apart.
    MadeFolder(const std::string& parent, const std::string& name)
        : path_(parent + name + " " + std::to_string(GetCurrentProcessId())) {
        test_support::makeFolders(path_);
    }
    ~MadeFolder() { test_support::removeAll(path_); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(ProgramFolderWin32, IsTheExecutablesFolderWhenThisUserCanWriteItAndLeavesNothingThere) {
    test_support::TempDir copied;
    EXPECT_EQ(platform::programFolderFor(copied.path()), copied.path());
    EXPECT_TRUE(std::filesystem::is_empty(test_support::hostPath(copied.path())))
        << "the file that tried the folder is gone";
}

// An installed program keeps its files in the user's folder even where its
// user may write the installation, as an administrator (or anyone under
// Wine) may.
TEST(ProgramFolderWin32, IsTheUsersOwnFolderForAnInstalledProgramMadeOnFirstStart) {
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        const MadeFolder installed(knownFolder(id), "\\Drawing Backup Test");
        // The "bin" folder is not made: its place below Program Files is enough to decide.
        for (const std::string& executableFolder : {installed.path(), installed.path() + "\\bin"}) {
            EXPECT_EQ(platform::programFolderFor(executableFolder), usersFolder()) << executableFolder;
            EXPECT_TRUE(std::filesystem::is_directory(test_support::hostPath(usersFolder())));
        }
    }
}

TEST(ProgramFolderWin32, IsTheUsersOwnFolderWhenTheExecutablesFolderCannotBeWritten) {
    // A folder on a missing drive cannot be written even by an administrator, whom permissions
    // might not stop.
    const std::string unwritable = test_support::absentDriveFolder("PROGRAM");
    if (unwritable.empty()) GTEST_SKIP() << "every drive letter is taken";
    EXPECT_EQ(platform::programFolderFor(unwritable), usersFolder());
}

TEST(ProgramFolderWin32, AFolderThatMerelyBeginsLikeProgramFilesIsNoInstallation) {
    // A plain comparison of beginnings would take this folder for an installation; the match has
    // to end at a separator.
    const MadeFolder lookalike(knownFolder(FOLDERID_ProgramFiles), " Copies");
    EXPECT_EQ(platform::programFolderFor(lookalike.path()), lookalike.path());
}

}  // namespace
