/*
 * Checks how text is split into lines, how files are written and read back, and what a failure
 * carries. The splitting cases work on strings alone, while the file tests each use a temporary
 * folder of their own and compare raw bytes as well as lines.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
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

// A line end closes a line and opens none, so "a\r\n" gives one line and "a\r\n\r\n" gives "a" and
// an empty one. In "a\n\r\nb" the CR LF after the first LF counts once, leaving a single empty
// line. The last case passes its length, 4, as a string made from the bare literal would stop at
// the NUL.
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

TEST(TextFile, FailuresNameThePath) {
    TempDir dir;
    test_support::makeFolders(dir / "folder");
    EXPECT_THROW(platform::readLines(dir / "missing"), platform::Failure);
    EXPECT_THROW(platform::readLines(dir / "folder"), platform::Failure);
    EXPECT_THROW(platform::appendText(dir / "folder", "x\r\n"), platform::Failure);
    // Caught by hand rather than with EXPECT_THROW, because the path inside the failure is checked
    // too.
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
