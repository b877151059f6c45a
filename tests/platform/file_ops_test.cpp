#include "platform/file_ops.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

using test_support::TempDir;
using test_support::readFile;
using test_support::writeFile;

namespace {

class CopyFile : public ::testing::Test {
protected:
    std::string source() const { return dir / "src/PLAN.DWG"; }
    std::string target() const { return dir / "dst/PLAN.DWG"; }
    std::string temporary() const { return dir / (std::string("dst/") + platform::copyTemporaryName()); }
    void SetUp() override {
        writeFile(source(), "new drawing");
        test_support::setModificationTime(source(), 1000000000);
        test_support::makeFolders(dir / "dst");
    }
    // Expects the copy to fail and to leave the target as `before`; returns
    // the failure.
    platform::Failure expectRefused(const std::string& before,
                                    platform::TargetFolder folder = platform::TargetFolder::MayHoldTarget) {
        try {
            platform::copyFile(source(), target(), folder);
            ADD_FAILURE() << "copy succeeded";
        } catch (const platform::Failure& failure) {
            EXPECT_FALSE(failure.description().empty());
            EXPECT_EQ(readFile(target()), before);
            EXPECT_FALSE(platform::pathExists(temporary()));
            return failure;
        }
        return platform::Failure(0, "", "");
    }
    TempDir dir;
};

TEST_F(CopyFile, CreatesOrReplacesTheTargetWithTheSourcesModificationTime) {
    platform::copyFile(source(), target());
    EXPECT_EQ(readFile(target()), "new drawing");
    EXPECT_EQ(test_support::modificationTime(target()), 1000000000);
    writeFile(source(), "newer drawing");
    test_support::setModificationTime(source(), 1100000000);
    platform::copyFile(source(), target());
    EXPECT_EQ(readFile(target()), "newer drawing");
    EXPECT_EQ(test_support::modificationTime(target()), 1100000000);
    EXPECT_FALSE(platform::pathExists(temporary()));
}

TEST_F(CopyFile, AReadOnlyTargetIsLeftAsItWas) {
    writeFile(target(), "earlier backup");
    test_support::makeReadOnly(target());
    expectRefused("earlier backup");
}

// Told the folder is new, the copy skips its checks, but a name that is
// there after all must still be checked before anything replaces it.
TEST_F(CopyFile, ANameFoundInAJustCreatedFolderIsStillChecked) {
    writeFile(target(), "earlier backup");
    platform::copyFile(source(), target(), platform::TargetFolder::JustCreated);
    EXPECT_EQ(readFile(target()), "new drawing");
    EXPECT_EQ(test_support::modificationTime(target()), 1000000000);

    writeFile(target(), "earlier backup");
    test_support::makeReadOnly(target());
    expectRefused("earlier backup", platform::TargetFolder::JustCreated);
}

TEST_F(CopyFile, ATargetThatIsAFolderFails) {
    test_support::makeFolders(target());
    EXPECT_THROW(platform::copyFile(source(), target()), platform::Failure);
    EXPECT_FALSE(platform::pathExists(temporary()));
}

TEST_F(CopyFile, AVanishedSourceFailsAndKeepsTheEarlierCopy) {
    writeFile(target(), "earlier backup");
    platform::deleteFile(source());
    const platform::Failure failure = expectRefused("earlier backup");
    EXPECT_EQ(failure.path(), source());
}

TEST_F(CopyFile, ACopyOntoItselfIsRefusedAndTheSourceKept) {
    try {
        platform::copyFile(source(), source());
        FAIL() << "copy succeeded";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.description(), "Source and target are the same file");
    }
    EXPECT_EQ(readFile(source()), "new drawing");
}

TEST(FileOps, FoldersFilesAndTheStaleTemporary) {
    TempDir dir;
    EXPECT_THROW(platform::createFolder(dir / "a/b"), platform::Failure);  // parent missing
    platform::createFolder(dir / "a");
    EXPECT_TRUE(platform::pathExists(dir / "a"));
    try {
        platform::createFolder(dir / "a");
        ADD_FAILURE() << "created a folder twice";
    } catch (const platform::Failure& failure) {
        EXPECT_TRUE(platform::meansNameTaken(failure)) << failure.what();
    }
    writeFile(dir / (std::string("a/") + platform::copyTemporaryName()), "partial");
    platform::removeCopyTemporary(dir / "a");
    platform::removeCopyTemporary(dir / "a");  // none left: nothing happens
    EXPECT_FALSE(platform::pathExists(dir / (std::string("a/") + platform::copyTemporaryName())));
    writeFile(dir / "f", "x");
    platform::deleteFile(dir / "f");
    EXPECT_THROW(platform::deleteFile(dir / "f"), platform::Failure);
    EXPECT_NO_THROW(platform::flushFileSystem(dir.path()));
}

}  // namespace
