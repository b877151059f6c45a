/*
 * Copying, deleting and folder creation are checked here by their effect on real files, without
 * any errno numbers. The copy tests run once for each kind in kTemporaryKinds and begin with a
 * source that holds "new drawing", last modified at 1000000000; a test that needs an earlier
 * target makes it first. Refusals go through expectRefused, which takes the contents the target
 * must still have and hands back the Failure for closer checks. The last test uses a TempDir of
 * its own.
 */
#include "platform/file_ops.h"
#include "platform/folder_chain.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "tests/platform/copy_file_fixture.h"
#include "tests/support/host_faults.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

using copy_file_test::CopyFile;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

namespace {

TEST_P(CopyFile, CreatesOrReplacesTheTargetWithTheSourcesModificationTime) {
    platform::copyFile(source(), target());
    EXPECT_EQ(readFile(target()), "new drawing");
    EXPECT_EQ(test_support::modificationTime(target()), 1000000000);
    // The first copy made the target, so this one has to replace it. The later time, 1100000000,
    // shows that the replacement takes the source's time afresh.
    writeFile(source(), "newer drawing");
    test_support::setModificationTime(source(), 1100000000);
    platform::copyFile(source(), target());
    EXPECT_EQ(readFile(target()), "newer drawing");
    EXPECT_EQ(test_support::modificationTime(target()), 1100000000);
}

TEST_P(CopyFile, AReadOnlyTargetIsLeftAsItWas) {
    writeFile(target(), "earlier backup");
    test_support::makeReadOnly(target());
    expectRefused("earlier backup");
}

// Told the folder is new, the copy skips its checks, but a name that is
// there after all must still be checked before anything replaces it.
TEST_P(CopyFile, ANameFoundInAJustCreatedFolderIsStillChecked) {
    writeFile(target(), "earlier backup");
    platform::copyFile(source(), target(), platform::TargetFolder::JustCreated);
    EXPECT_EQ(readFile(target()), "new drawing");
    EXPECT_EQ(test_support::modificationTime(target()), 1000000000);

    writeFile(target(), "earlier backup");
    test_support::makeReadOnly(target());
    expectRefused("earlier backup", platform::TargetFolder::JustCreated);
}

TEST_P(CopyFile, ATargetThatIsAFolderFails) {
    test_support::makeFolders(target());
    EXPECT_THROW(platform::copyFile(source(), target()), platform::Failure);
}

TEST_P(CopyFile, AVanishedSourceFailsAndKeepsTheEarlierCopy) {
    writeFile(target(), "earlier backup");
    platform::deleteFile(source());
    const platform::Failure failure = expectRefused("earlier backup");
    // Both paths take part in the copy, but the failure must name the one that is gone.
    EXPECT_EQ(failure.path(), source());
}

TEST_P(CopyFile, ACopyOntoItselfIsRefusedAndTheSourceKept) {
    try {
        platform::copyFile(source(), source());
        FAIL() << "copy succeeded";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.description(), "Source and target are the same file");
    }
    // A copy that emptied its target before comparing the two paths would have destroyed the
    // source here.
    EXPECT_EQ(readFile(source()), "new drawing");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, CopyFile, test_support::kTemporaryKinds, test_support::temporariesName);

TEST(FileOps, FoldersAndFiles) {
    TempDir dir;
    EXPECT_THROW(platform::createFolder(dir / "a/b"), platform::Failure);  // parent missing
    platform::createFolder(dir / "a");
    EXPECT_TRUE(platform::pathExists(dir / "a"));
    try {
        platform::createFolder(dir / "a");
        // Unlike FAIL, this does not leave the test, so the deletions below are still checked.
        ADD_FAILURE() << "created a folder twice";
    } catch (const platform::Failure& failure) {
        EXPECT_TRUE(platform::meansNameTaken(failure)) << failure.what();
    }
    writeFile(dir / "f", "x");
    platform::deleteFile(dir / "f");
    EXPECT_THROW(platform::deleteFile(dir / "f"), platform::Failure);
    EXPECT_NO_THROW(platform::flushFileSystem(dir.path()));
}

}  // namespace
