#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

namespace copy_file_test {

// Every copy test runs with each kind of temporary the host has: each takes
// its own way to the target's name. A source and a target folder; no
// temporary may be left anywhere.
class CopyFile : public ::testing::TestWithParam<test_support::Temporaries> {
protected:
    std::string source() const { return dir / "src/PLAN.DWG"; }
    std::string target() const { return dir / "dst/PLAN.DWG"; }
    void SetUp() override {
        test_support::writeFile(source(), "new drawing");
        test_support::setModificationTime(source(), 1000000000);
        test_support::makeFolders(dir / "dst");
    }
    void TearDown() override { EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{}); }
    // Expects the copy to fail and to leave the target as `before`; returns
    // the failure.
    platform::Failure expectRefused(const std::string& before,
                                    platform::TargetFolder folder = platform::TargetFolder::MayHoldTarget) {
        try {
            platform::copyFile(source(), target(), folder);
            ADD_FAILURE() << "copy succeeded";
        } catch (const platform::Failure& failure) {
            EXPECT_FALSE(failure.description().empty());
            EXPECT_EQ(test_support::readFile(target()), before);
            return failure;
        }
        return platform::Failure(platform::kWriting, 0, "", "");
    }
    test_support::TempDir dir;
    test_support::TemporariesOfKind kind{GetParam()};
};

}  // namespace copy_file_test
