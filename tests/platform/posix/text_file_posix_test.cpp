#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/text_file.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(PosixTextFile, AFailedRewriteKeepsTheOldFileWhole) {
    test_support::TempDir dir;
    platform::writeLinesAtomically(dir / "list", {"/old"});
    const int code = test_support::runInChild([&] {
        test_support::limitFileSize(8);
        try {
            platform::writeLinesAtomically(dir / "list", {"/a much longer new entry"});
        } catch (const platform::Failure&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test_support::readFile(dir / "list"), "/old\r\n");
}

}  // namespace
