#include <gtest/gtest.h>

#include "tests/engine/backup_run_fixture.h"
#include "tests/support/child.h"

namespace {

using backup_run_test::BackupRun;
using test_support::readFile;
using test_support::writeFile;

TEST_F(BackupRun, CopyStoppedByAWriteLimitLeavesTheEarlierCopyAndNoTemporary) {
    const std::string source = sourceWith("jobs", {"SMALL.DWG"});
    writeFile(source + "/BIG.DWG", std::string(256 * 1024, 'x'));
    writeFile(mirror(source) + "BIG.DWG", "earlier big");

    // The limit is set in a child so that this test process keeps writing
    // freely; the child reports its counts through its exit code.
    const auto encode = [](std::int64_t processed, std::int64_t backedUp, std::int64_t notBackedUp) {
        return static_cast<int>(processed * 25 + backedUp * 5 + notBackedUp);
    };
    const int code = test_support::runInChild([&] {
        test_support::limitFileSize(64 * 1024);
        const engine::RunCounts result = run({source});
        return encode(result.processed, result.backedUp, result.notBackedUp);
    });

    EXPECT_EQ(code, encode(2, 1, 1));
    EXPECT_EQ(readFile(mirror(source) + "BIG.DWG"), "earlier big");
    EXPECT_EQ(backup_run_test::namesIn(mirror(source)), (std::vector<std::string>{"BIG.DWG", "SMALL.DWG"}));
    EXPECT_FALSE(platform::pathExists(mirror(source) + platform::copyTemporaryName()));
    EXPECT_EQ(logEntries(), (std::vector<std::string>{source + "/BIG.DWG - File too large",
                                                      source + "/SMALL.DWG - Backup Successfull"}));
}

}  // namespace
