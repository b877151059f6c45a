#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/process_setup.h"
#include "tests/platform/copy_file_fixture.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

using copy_file_test::CopyFile;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

namespace {

// The numbers POSIX gives the refusals that the shared tests check by effect.
TEST(PosixCopyFile, RefusalsCarryTheirErrnoNumbers) {
    TempDir dir;
    writeFile(dir / "PLAN.DWG", "drawing");
    writeFile(dir / "RO.DWG", "earlier");
    ASSERT_EQ(chmod((dir / "RO.DWG").c_str(), 0444), 0);
    test_support::makeFolders(dir / "FOLDER.DWG");
    const auto numberOf = [&](const std::string& source, const std::string& target) {
        try {
            platform::copyFile(source, target);
        } catch (const platform::Failure& failure) {
            return failure.number();
        }
        return 0;
    };
    EXPECT_EQ(numberOf(dir / "PLAN.DWG", dir / "RO.DWG"), EACCES);
    EXPECT_EQ(numberOf(dir / "PLAN.DWG", dir / "FOLDER.DWG"), EISDIR);
    EXPECT_EQ(numberOf(dir / "MISSING.DWG", dir / "NEW.DWG"), ENOENT);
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
            EXPECT_EQ(expectRefused("earlier backup").number(), ENOSPC);
            ASSERT_EQ(unlink(target().c_str()), 0);
        } else {
            EXPECT_THROW(platform::copyFile(source(), target()), platform::Failure);
            EXPECT_FALSE(platform::pathExists(target()));
        }
        EXPECT_FALSE(test_support::hostFaultPending());
    }
}

}  // namespace
