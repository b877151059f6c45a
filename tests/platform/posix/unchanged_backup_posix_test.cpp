#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/file_ops.h"
#include "tests/platform/copy_file_fixture.h"
#include "tests/support/host_faults.h"
#include "tests/support/host_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

using copy_file_test::CopyFile;
using platform::UnchangedBy;
using test_support::permissionsOf;
using test_support::readFile;
using test_support::writeFile;

namespace {

struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void setTime(const std::string& path, long seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

constexpr long kSourceTime = 1000000000;  // the fixture's
// A fraction finer than any drive but ext4's keeps.
constexpr long kSourceNanoseconds = 503456789;

struct HeldCase {
    const char* what;
    UnchangedBy by;
    std::string backup;  // the fixture's source holds "new drawing"
    long backupSeconds;
    long backupNanoseconds;
    bool rewritten;
};

// A backup is written again only where it may not hold the source: bytes
// are compared by default, whatever size and time say; a quick run trusts a
// size and a time equal as the target keeps a time.
TEST_P(CopyFile, ABackupThatHoldsTheSourceIsNotWrittenAgain) {
    setTime(source(), kSourceTime, kSourceNanoseconds);
    for (const HeldCase& c : {
             HeldCase{"equal bytes and time", UnchangedBy::Bytes, "new drawing", kSourceTime, kSourceNanoseconds,
                      false},
             HeldCase{"equal bytes and time, quick", UnchangedBy::SizeAndTime, "new drawing", kSourceTime,
                      kSourceNanoseconds, false},
             HeldCase{"one byte changed, size and time put back", UnchangedBy::Bytes, "new drawinG", kSourceTime,
                      kSourceNanoseconds, true},
             HeldCase{"one byte changed, size and time put back, quick", UnchangedBy::SizeAndTime, "new drawinG",
                      kSourceTime, kSourceNanoseconds, false},
             HeldCase{"another size, quick", UnchangedBy::SizeAndTime, "old drawing!", kSourceTime,
                      kSourceNanoseconds, true},
             HeldCase{"equal bytes, another time, quick", UnchangedBy::SizeAndTime, "new drawing", kSourceTime + 1,
                      kSourceNanoseconds, true},
             HeldCase{"a whole second kept of the time, quick (FAT keeps two)", UnchangedBy::SizeAndTime,
                      "new drawinG", kSourceTime - 1, 0, false},
             HeldCase{"three seconds off on whole seconds, quick", UnchangedBy::SizeAndTime, "new drawinG",
                      kSourceTime - 3, 0, true},
             // A drive that keeps less of a time than the source has would
             // otherwise take the same time again on every run.
             HeldCase{"equal bytes, the time in whole seconds", UnchangedBy::Bytes, "new drawing", kSourceTime, 0,
                      false},
             HeldCase{"equal bytes, the time in 10 ms", UnchangedBy::Bytes, "new drawing", kSourceTime, 500000000,
                      false},
             HeldCase{"equal bytes, the time in 100 ns", UnchangedBy::Bytes, "new drawing", kSourceTime, 503456700,
                      false},
         }) {
        SCOPED_TRACE(c.what);
        writeFile(target(), c.backup);
        setTime(target(), c.backupSeconds, c.backupNanoseconds);
        const struct stat before = statOf(target());
        platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, platform::WriteBack::WithFlush,
                           c.by);
        const struct stat after = statOf(target());
        EXPECT_EQ(readFile(target()), c.rewritten ? "new drawing" : c.backup);
        EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
        if (!c.rewritten) {
            EXPECT_TRUE(sameTime(after.st_ctim, before.st_ctim));
        }
    }
}

// Equal bytes under another time or other bits: the backup gets what a copy
// would have given it, in place.
TEST_P(CopyFile, AnEqualBackupTakesTheTimeAndBitsACopyWouldHave) {
    const test_support::ScopedUmask umask(022);
    ASSERT_EQ(chmod(source().c_str(), 0600), 0);
    writeFile(target(), "new drawing");
    ASSERT_EQ(chmod(target().c_str(), 0644), 0);
    setTime(target(), kSourceTime - 3600, 0);
    const struct stat before = statOf(target());
    platform::copyFile(source(), target());
    const struct stat after = statOf(target());
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(sameTime(after.st_mtim, statOf(source()).st_mtim));
    EXPECT_EQ(permissionsOf(target()), 0600);
}

// Another user's equal backup, in a folder both may write, cannot take this
// user's time: a copy replaces it, as before.
TEST_P(CopyFile, AnEqualBackupOfAnotherUserWithAnotherTimeIsReplaced) {
    if (!test_support::canActAsOtherUsers()) GTEST_SKIP() << "only root can act as other users";
    writeFile(target(), "new drawing");
    test_support::setModificationTime(target(), kSourceTime - 3600);
    test_support::giveTo(target(), test_support::kSecondUser);
    ASSERT_EQ(chmod((dir / "dst").c_str(), 0777), 0);
    ASSERT_EQ(chmod(source().c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "src").c_str(), 0755), 0);
    EXPECT_EQ(test_support::runAs(test_support::kOtherUser,
                                  [&] {
                                      try {
                                          platform::copyFile(source(), target());
                                      } catch (const platform::Failure&) {
                                          return 1;
                                      }
                                      return 0;
                                  }),
              0);
    EXPECT_EQ(statOf(target()).st_uid, test_support::kOtherUser);
    EXPECT_EQ(test_support::modificationTime(target()), kSourceTime);
}

// A drive that keeps no bits (FAT) refuses them once: the equal backups
// after the first are not asked again, until a run forgets.
TEST_P(CopyFile, BitsADriveRefusesAreAskedOfItOnce) {
    const test_support::ScopedUmask umask(022);
    ASSERT_EQ(chmod(source().c_str(), 0600), 0);
    const std::vector<std::string> backups = {dir / "dst/A.DWG", dir / "dst/B.DWG", dir / "dst/C.DWG"};
    for (const std::string& backup : backups) {
        writeFile(backup, "new drawing");
        test_support::setModificationTime(backup, kSourceTime);
        ASSERT_EQ(chmod(backup.c_str(), 0644), 0);
    }
    const test_support::WithoutCapabilities fat({test_support::Capability::PermissionBits});
    for (const UnchangedBy by : {UnchangedBy::Bytes, UnchangedBy::SizeAndTime}) {
        SCOPED_TRACE(by == UnchangedBy::Bytes ? "bytes compared" : "quick");
        platform::forgetPlacementRefusals();
        const int before = fat.refusedCalls();
        for (const std::string& backup : backups) {
            platform::copyFile(source(), backup, platform::TargetFolder::MayHoldTarget,
                               platform::WriteBack::WithFlush, by);
            EXPECT_EQ(readFile(backup), "new drawing");
        }
        EXPECT_EQ(fat.refusedCalls() - before, 1);
    }
    platform::forgetPlacementRefusals();
}

// The backup is still the user's to keep, however equal it is.
TEST_P(CopyFile, AReadOnlyEqualBackupStillFails) {
    writeFile(target(), "new drawing");
    test_support::setModificationTime(target(), kSourceTime);
    ASSERT_EQ(chmod(target().c_str(), 0444), 0);
    for (const UnchangedBy by : {UnchangedBy::Bytes, UnchangedBy::SizeAndTime}) {
        try {
            platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget,
                               platform::WriteBack::WithFlush, by);
            ADD_FAILURE() << "a read-only backup was taken as backed up";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.number(), EACCES);
        }
    }
}

// Bytes compared while a save rewrote the source are of no one version: the
// comparison starts again, and finds the saved drawing to copy.
TEST_P(CopyFile, ASourceSavedWhileItIsComparedIsComparedAgain) {
    writeFile(target(), "new drawing");
    test_support::setModificationTime(target(), kSourceTime);
    test_support::runAfterCalls(test_support::HostCall::Pread, 1, [&] { writeFile(source(), "NEW DRAWING"); });
    platform::copyFile(source(), target());
    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_EQ(readFile(target()), "NEW DRAWING");
}

}  // namespace
