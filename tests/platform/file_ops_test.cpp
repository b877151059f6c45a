#include "platform/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/failure.h"
#include "platform/process_setup.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

using test_support::readFile;
using test_support::TempDir;
using test_support::Temporaries;
using test_support::writeFile;

namespace {

// Every copy test runs with both kinds of temporary: each takes its own way
// to the target's name.
class CopyFile : public ::testing::TestWithParam<Temporaries> {
protected:
    std::string source() const { return dir / "src/PLAN.DWG"; }
    std::string target() const { return dir / "dst/PLAN.DWG"; }
    void SetUp() override {
        writeFile(source(), "new drawing");
        test_support::setModificationTime(source(), 1000000000);
        test_support::makeFolders(dir / "dst");
    }
    void TearDown() override { EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{}); }
    // Expects the copy to fail with `err` and to leave the target as `before`.
    void expectRefused(int err, const std::string& before,
                       platform::TargetFolder folder = platform::TargetFolder::MayHoldTarget) {
        try {
            platform::copyFile(source(), target(), folder);
            FAIL() << "copy succeeded";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.number(), err) << failure.what();
        }
        EXPECT_EQ(readFile(target()), before);
    }
    TempDir dir;
    test_support::TemporariesOfKind kind{GetParam()};
};

TEST_P(CopyFile, CreatesOrReplacesTheTargetWithTheSourcesModificationTime) {
    platform::copyFile(source(), target());
    EXPECT_EQ(readFile(target()), "new drawing");
    writeFile(source(), "newer drawing");
    test_support::setModificationTime(source(), 1100000000);
    platform::copyFile(source(), target());
    EXPECT_EQ(readFile(target()), "newer drawing");
    EXPECT_EQ(test_support::modificationTime(target()), 1100000000);
}

TEST_P(CopyFile, ARefusedTargetIsLeftAsItWas) {
    writeFile(target(), "earlier backup");
    ASSERT_EQ(chmod(target().c_str(), 0444), 0);
    expectRefused(EACCES, "earlier backup");
}

// Told the folder is new, the copy skips its checks, but a name that is
// there after all must still be checked before anything replaces it.
TEST_P(CopyFile, ANameFoundInAJustCreatedFolderIsStillChecked) {
    writeFile(target(), "earlier backup");
    platform::copyFile(source(), target(), platform::TargetFolder::JustCreated);
    EXPECT_EQ(readFile(target()), "new drawing");
    EXPECT_EQ(test_support::modificationTime(target()), 1000000000);

    writeFile(target(), "earlier backup");
    ASSERT_EQ(chmod(target().c_str(), 0444), 0);
    expectRefused(EACCES, "earlier backup", platform::TargetFolder::JustCreated);
}

TEST_P(CopyFile, ATargetThatIsAFolderFails) {
    test_support::makeFolders(target());
    try {
        platform::copyFile(source(), target());
        FAIL() << "copy succeeded";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.number(), EISDIR);
    }
}

TEST_P(CopyFile, AVanishedSourceFailsAndKeepsTheEarlierCopy) {
    writeFile(target(), "earlier backup");
    ASSERT_EQ(unlink(source().c_str()), 0);
    expectRefused(ENOENT, "earlier backup");
}

TEST_P(CopyFile, ACopyOntoItselfIsRefusedAndTheSourceKept) {
    try {
        platform::copyFile(source(), source());
        FAIL() << "copy succeeded";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.description(), "Source and target are the same file");
    }
    EXPECT_EQ(readFile(source()), "new drawing");
}

// A new target and a replaced one take different ways to their name; a copy
// cut short must leave neither a partial file under it nor a temporary.
TEST_P(CopyFile, AWriteLimitLeavesTheEarlierCopyOrNoFile) {
    writeFile(source(), std::string(256 * 1024, 'n'));
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "replacing an earlier copy" : "new target");
        if (earlier) writeFile(target(), "earlier backup");
        const int code = test_support::runInChild([&] {
            test_support::limitFileSize(64 * 1024);
            platform::prepareProcess();
            try {
                platform::copyFile(source(), target());
            } catch (const platform::Failure& failure) {
                return failure.number() == EFBIG ? 0 : 1;
            }
            return 2;
        });
        EXPECT_EQ(code, 0);
        if (earlier) {
            EXPECT_EQ(readFile(target()), "earlier backup");
            ASSERT_EQ(unlink(target().c_str()), 0);
        } else {
            EXPECT_FALSE(platform::pathExists(target()));
        }
    }
}

// The close can be the first report of a lost write: the copy then fails
// and never stands under the name.
TEST_P(CopyFile, AFailedCloseLeavesTheEarlierCopyOrNoFile) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "replacing an earlier copy" : "new target");
        if (earlier) writeFile(target(), "earlier backup");
        test_support::failNextCall(test_support::HostCall::Close, ENOSPC);
        if (earlier) {
            expectRefused(ENOSPC, "earlier backup");
            ASSERT_EQ(unlink(target().c_str()), 0);
        } else {
            EXPECT_THROW(platform::copyFile(source(), target()), platform::Failure);
            EXPECT_FALSE(platform::pathExists(target()));
        }
        EXPECT_FALSE(test_support::hostFaultPending());
    }
}

// An early write back that the host refuses for an error already known
// fails the copy as a failed write would; one the file system cannot start
// is left to the flush.
TEST_P(CopyFile, EarlyWriteBackFailsTheCopyOnlyForAnError) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "replacing an earlier copy" : "new target");
        if (earlier) writeFile(target(), "earlier backup");
        test_support::failNextCall(test_support::HostCall::SyncFileRange, ENOSPC);
        try {
            platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, platform::WriteBack::Early);
            ADD_FAILURE() << "copy succeeded";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.number(), ENOSPC) << failure.what();
        }
        if (earlier) {
            EXPECT_EQ(readFile(target()), "earlier backup");
        } else {
            EXPECT_FALSE(platform::pathExists(target()));
        }

        test_support::failNextCall(test_support::HostCall::SyncFileRange, EINVAL);
        platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, platform::WriteBack::Early);
        EXPECT_EQ(readFile(target()), "new drawing");
        EXPECT_EQ(test_support::modificationTime(target()), 1000000000);
        EXPECT_FALSE(test_support::hostFaultPending());
        ASSERT_EQ(unlink(target().c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, CopyFile, test_support::kBothTemporaries, test_support::temporariesName);

TEST(FileOps, FoldersAndFiles) {
    TempDir dir;
    EXPECT_THROW(platform::createFolder(dir / "a/b"), platform::Failure);  // parent missing
    platform::createFolder(dir / "a");
    EXPECT_TRUE(platform::pathExists(dir / "a"));
    writeFile(dir / "f", "x");
    platform::deleteFile(dir / "f");
    EXPECT_THROW(platform::deleteFile(dir / "f"), platform::Failure);
    EXPECT_NO_THROW(platform::flushFileSystem(dir.path()));
}

}  // namespace
