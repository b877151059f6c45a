#include "platform/removable_media.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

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

// A target reached through a link is judged where the link leads, a link
// that points at a drive's folder not there (dangling) included.
TEST_F(AbsentDrive, IsJudgedWhereItsLinksLead) {
    const std::vector<std::pair<std::string, std::string>> links = {
        {"to-user", work / "media/user"},   {"to-gone", work / "media/STICK"},
        {"relative", "media/STICK/jobs"},   {"to-elsewhere", work / "elsewhere"},
        {"chain", "to-gone"},               {"up", "elsewhere/../media"},
    };
    for (const auto& [link, to] : links) ASSERT_EQ(::symlink(to.c_str(), (work / link).c_str()), 0) << link;
    const std::vector<std::pair<const char*, bool>> cases = {
        {"to-user/BACKUP", true},
        {"to-gone", true},
        {"to-gone/BACKUP", true},
        {"relative/BACKUP", true},
        {"chain/BACKUP", true},
        {"up/BACKUP", true},
        {"to-elsewhere/BACKUP", false},
        {"to-elsewhere/../media/BACKUP", true},  // ".." of where the link leads
        {"to-user", false},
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

// A disk the user mounts at a fixed place of its own (fstab, or a mount or
// automount unit), unplugged with
// its mount point left in place: a folder at or below that point would go
// onto the disk that holds it.
TEST(UnmountedFixedDrive, IsAFolderAtOrBelowAnFstabMountPointWithNothingMounted) {
    TempDir work;
    makeFolders(work / "stick");
    makeFolders(work / "mounted");
    makeFolders(work / "elsewhere");
    const bool mountedHere = ::mount("tmpfs", (work / "mounted").c_str(), "tmpfs", 0, "size=1m") == 0;
    struct Unmount {
        std::string at;
        bool mounted;
        ~Unmount() {
            if (mounted) ::umount2(at.c_str(), MNT_DETACH);
        }
    } unmount{work / "mounted", mountedHere};
    makeFolders(work / "unit");
    test_support::writeFile(work / "units/unit.automount", "[Automount]\n  Where=" + work / "unit" + " \n");
    test_support::writeFile(work / "units/elsewhere.service", "[Service]\nWhere=" + work / "elsewhere" + "\n");
    test_support::writeFile(work / "fstab", "# the user's own disks\n"
                                            "UUID=0a1b / ext4 errors=remount-ro 0 1\n"
                                            "UUID=2c3d " + work / "stick" + " exfat noauto,nofail,user 0 0\n"
                                            "UUID=4e5f " + work / "mounted" + " ext4 defaults 0 2\n"
                                            "UUID=6789 none swap sw 0 0\n"
                                            "proc " + work / "proc" + " proc defaults 0 0\n");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"stick", true},
        {"stick/", true},
        {"stick/backup/jobs", true},
        {"stick/../elsewhere/backup", false},
        {"sticks/backup", false},
        {"elsewhere/backup", false},
        {"proc/backup", false},
        {"unit/backup", true},  // named by an automount unit
        {"to-stick/backup", true},
        {"dangling/backup", true},
    };
    ASSERT_EQ(::symlink((work / "stick").c_str(), (work / "to-stick").c_str()), 0);
    ASSERT_EQ(::symlink((work / "stick/gone/deeper").c_str(), (work / "dangling").c_str()), 0);
    for (const auto& [relative, expected] : cases) {
        EXPECT_EQ(platform::isUnmountedFixedDrive(work / relative, {work / "fstab", work / "units"}), expected) << relative;
    }
    if (mountedHere) {
        EXPECT_FALSE(platform::isUnmountedFixedDrive(work / "mounted/backup", {work / "fstab", work / "units"}));
    }
    EXPECT_FALSE(platform::isUnmountedFixedDrive(work / "stick/backup", {work / "no fstab", work / "no units"}));
    if (!mountedHere) GTEST_SKIP() << "this machine allows no tmpfs mount here: the mounted case was not tried";
}

}  // namespace
