#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/name_matching.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

// The close that may report a lost write comes before the rename; another
// run clearing stale temporaries in that moment must still find the
// temporary held.
TEST(StaleTemporaries, AWriterBetweenItsCloseAndItsRenameStillHoldsItsTemporary) {
    TempDir dir;
    const std::string target = dir / "PLAN.DWG";
    writeFile(target, "earlier");
    platform::AtomicFile file(target, platform::AtomicFile::Expected::Replacing);
    file.write("new", 3);
    test_support::runAfterNextClose([&] {
        EXPECT_EQ(test_support::runInChild([&] {
                      platform::removeStaleTemporaries(dir.path());
                      return 0;
                  }),
                  0);
    });

    EXPECT_NO_THROW(file.commitReplacing());

    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_EQ(readFile(target), "new");
}

// A run clearing stale temporaries may find a new one unlocked in the moment
// before its writer locks it, and remove it: the writer makes another, and
// neither a copy nor a look at how the folder matches names is lost.
TEST(StaleTemporaries, OneRemovedBeforeItsWriterLocksItIsMadeAgain) {
    TempDir dir;
    const std::string target = dir / "PLAN.DWG";
    writeFile(target, "earlier");
    const auto clearStale = [&] {
        EXPECT_EQ(test_support::runInChild([&] {
                      platform::removeStaleTemporaries(dir.path());
                      return 0;
                  }),
                  0);
    };
    test_support::runBeforeNextFlock(clearStale);
    platform::AtomicFile file(target, platform::AtomicFile::Expected::Replacing);
    EXPECT_FALSE(test_support::hostFaultPending());
    file.write("new", 3);
    EXPECT_NO_THROW(file.commitReplacing());
    EXPECT_EQ(readFile(target), "new");

    test_support::runBeforeNextFlock(clearStale);
    EXPECT_NO_THROW(platform::nameMatchingOf(dir.path()));
    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{});
}

// In a folder others share, what another user's killed writer left may be
// closed to this user, or removable by its owner alone (the folder keeps
// others from deleting what is not theirs): it is passed over, and what
// this user's own killed writer left still goes.
TEST(StaleTemporaries, AnotherUsersThatCannotBeOpenedOrRemovedIsPassedOver) {
    if (!test_support::canActAsOtherUsers()) GTEST_SKIP() << "only root can act as other users";
    struct Case {
        const char* name;
        mode_t othersMask;
    };
    for (const Case& c : {Case{"ClosedToOthers", 077}, Case{"OpenToAllInAStickyFolder", 0}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string shared = dir / "shared";
        test_support::makeFolders(shared);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        ASSERT_TRUE(test_support::leaveStaleTemporaryOf(test_support::kOtherUser, shared + "/THEIRS.DWG", c.othersMask));
        ASSERT_TRUE(test_support::leaveStaleTemporaryOf(test_support::kSecondUser, shared + "/MINE.DWG", 022));
        const std::vector<std::string> left = test_support::temporariesUnder(shared);
        ASSERT_EQ(left.size(), 2u);
        struct stat theirs {};
        ASSERT_EQ(stat(left[0].c_str(), &theirs), 0);
        const std::string othersTemporary = theirs.st_uid == test_support::kOtherUser ? left[0] : left[1];

        EXPECT_EQ(test_support::runAs(test_support::kSecondUser,
                                      [&] {
                                          platform::removeStaleTemporaries(shared);
                                          return 0;
                                      }),
                  0);

        EXPECT_EQ(test_support::temporariesUnder(shared), std::vector<std::string>{othersTemporary});
    }
}

}  // namespace
