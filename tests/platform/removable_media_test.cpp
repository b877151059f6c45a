#include "platform/removable_media.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include "tests/support/temp_dir.h"

namespace {

using test_support::makeFolders;
using test_support::TempDir;

// A folder of the work tree stands for /media, on the file system of the
// work tree itself.
class AbsentDrive : public testing::Test {
protected:
    AbsentDrive() {
        makeFolders(work / "media/user");
        makeFolders(work / "media/present");
        makeFolders(work / "elsewhere");
    }

    bool absent(const std::string& relative) const { return platform::isAbsentDrive(work / relative, media); }

    TempDir work;
    const std::vector<std::string> media{work / "run/media", work / "media"};
};

TEST_F(AbsentDrive, IsAMissingFolderBelowAMediaFolderOnItsOwnFileSystem) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"media/BACKUP", true},
        {"media/BACKUP/", true},
        {"media/user/BACKUP", true},
        {"media/user/BACKUP/jobs/2001", true},
        {"run/media/user/BACKUP", true},  // the media folder itself not made yet
        {"media/present/../BACKUP", true},
        {"media/present/new", true},  // a folder left on the system's disk is no drive
        {"media/present", false},     // there already: the run uses it as it is
        {"elsewhere/BACKUP", false},
        {"mediabackup/BACKUP", false},
        {"media/../elsewhere/BACKUP", false},
        {"media", false},
    };
    for (const auto& [relative, expected] : cases) EXPECT_EQ(absent(relative), expected) << relative;
}

// A drive mounted below the media folder, as a bind mount of another folder
// stands for one: a folder missing on it is made as always.
TEST_F(AbsentDrive, IsNoFolderMissingOnAMountedDrive) {
    makeFolders(work / "drive");
    makeFolders(work / "media/DISK");
    if (::mount((work / "drive").c_str(), (work / "media/DISK").c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "this machine allows no bind mount here";
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{work / "media/DISK"};
    EXPECT_FALSE(absent("media/DISK/BACKUP"));
    EXPECT_FALSE(absent("media/DISK/BACKUP/jobs"));
    EXPECT_TRUE(absent("media/OTHER/BACKUP"));
}

}  // namespace
