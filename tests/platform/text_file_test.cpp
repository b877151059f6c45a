#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/failure.h"
#include "platform/process_setup.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

using test_support::TempDir;

namespace {

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

class SplitLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, TakesCrLfLfAndLoneCrAsLineEnds) {
    EXPECT_EQ(platform::splitLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, SplitLines,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"a\r\n", {"a"}}, SplitCase{"a\r\nb", {"a", "b"}},
                      SplitCase{"a\r\n\r\n", {"a", ""}}, SplitCase{"a\nb\n", {"a", "b"}},
                      SplitCase{"a\rb\r", {"a", "b"}}, SplitCase{"a\n\r\nb", {"a", "", "b"}},
                      SplitCase{"\r\n", {""}}, SplitCase{std::string("a\0b\n", 4), {std::string("a\0b", 3)}}));

TEST(TextFile, WritesCrLfLinesWholeAndAppendsText) {
    TempDir dir;
    platform::writeLinesAtomically(dir / "list", {"/a", "/b"});
    EXPECT_EQ(test_support::readFile(dir / "list"), "/a\r\n/b\r\n");
    EXPECT_EQ(platform::readLines(dir / "list"), (std::vector<std::string>{"/a", "/b"}));
    platform::appendText(dir / "log", "one\r\n");
    platform::appendText(dir / "log", "two\r\nthree\r\n");
    EXPECT_EQ(test_support::readFile(dir / "log"), "one\r\ntwo\r\nthree\r\n");
}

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

TEST(TextFile, FailuresNameThePath) {
    TempDir dir;
    test_support::makeFolders(dir / "folder");
    EXPECT_THROW(platform::readLines(dir / "missing"), platform::Failure);
    EXPECT_THROW(platform::readLines(dir / "folder"), platform::Failure);
    EXPECT_THROW(platform::appendText(dir / "folder", "x\r\n"), platform::Failure);
    try {
        platform::writeLinesAtomically(dir / "folder", {"x"});
        FAIL();
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.path(), dir / "folder");
    }
    EXPECT_FALSE(platform::plainFileExists(dir / "folder"));
    EXPECT_FALSE(platform::plainFileExists(dir / "missing"));
    platform::createEmptyFile(dir / "empty");
    EXPECT_TRUE(platform::plainFileExists(dir / "empty"));
}

}  // namespace
