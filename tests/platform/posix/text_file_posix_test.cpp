#include <gtest/gtest.h>

#include <functional>

#include "platform/failure.h"
#include "platform/process_setup.h"
#include "platform/text_file.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

using test_support::TempDir;

namespace {

// How a rewrite fails; each must be reported and leave the old file whole
// and no temporary.
struct RewriteFault {
    const char* name;
    std::function<void()> arm;  // makes the next rewrite fail
};

void PrintTo(const RewriteFault& fault, std::ostream* os) { *os << fault.name; }

class FailedRewrite : public testing::TestWithParam<RewriteFault> {};

TEST_P(FailedRewrite, IsReportedAndKeepsTheOldFileWhole) {
    TempDir dir;
    platform::writeLinesAtomically(dir / "list", {"/old"});
    const int code = test_support::runInChild([&] {
        GetParam().arm();
        try {
            platform::writeLinesAtomically(dir / "list", {"/a much longer new entry"});
        } catch (const platform::Failure& failure) {
            return failure.path() == dir / "list" ? 0 : 1;
        }
        return 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test_support::readFile(dir / "list"), "/old\r\n");
    EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedRewrite,
    testing::Values(RewriteFault{"WriteLimit",
                                 [] {
                                     test_support::limitFileSize(8);
                                     platform::prepareProcess();
                                 }},
                    RewriteFault{"FailedFlush", [] { test_support::failNextCall(test_support::HostCall::Fsync, ENOSPC); }},
                    RewriteFault{"FailedClose", [] { test_support::failNextCall(test_support::HostCall::Close, ENOSPC); }}),
    [](const testing::TestParamInfo<RewriteFault>& info) { return std::string(info.param.name); });

}  // namespace
