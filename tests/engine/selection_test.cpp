/*
 * Checks how the target folder and the folder list travel to and from their two files in the
 * program folder. One table of texts runs through both loaders, which read the same text
 * differently: the target is the last line, the source folders are all the lines. The save tests
 * go the other way, compare exact bytes with CR LF after each line, and load the result back.
 */
#include "engine/selection.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/failure.h"
#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::kFolderListFile;
using engine::kTargetFolderFile;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

struct LoadCase {
    const char* name;
    std::optional<std::string> content;  // the same text in both files; nullopt: both missing
    // An empty string is not nullopt: it expects an empty target, as a blank last line gives, and
    // not the default folder.
    std::optional<std::string> target;  // nullopt: the target before loading
    std::vector<std::string> folders;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SelectionLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(SelectionLoad, ReadsBothFilesLineByLine) {
    const LoadCase& c = GetParam();
    TempDir program;
    if (c.content) {
        writeFile(program / kTargetFolderFile, *c.content);
        writeFile(program / kFolderListFile, *c.content);
    }

    // The loaders run before the files are read back below, since loading is what creates a
    // missing file.
    EXPECT_EQ(engine::loadTargetFolder(program.path()),
              c.target.value_or(engine::defaultTargetFolder(platform::hostStyle())));
    EXPECT_EQ(engine::loadSourceFolders(program.path()), c.folders);
    // A missing file is created empty; an existing one is left as it was.
    const std::string expectedContent = c.content.value_or("");
    EXPECT_EQ(readFile(program / kTargetFolderFile), expectedContent);
    EXPECT_EQ(readFile(program / kFolderListFile), expectedContent);
}

// A closing line break opens no further line: "/a\r\n\r\n" is the two lines "/a" and "", so its
// target is "". CR LF, LF and a lone CR each end a line, and the last line may go without one, as
// in "/a\r/b". The lambda's names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, SelectionLoad,
    testing::Values(
        LoadCase{"FirstStart", std::nullopt, std::nullopt, {}},
        LoadCase{"Empty", "", std::nullopt, {}},
        LoadCase{"ThreeLines", "/a\r\n/b\r\n/c\r\n", "/c", {"/a", "/b", "/c"}},
        LoadCase{"TrailingBlankLine", "/a\r\n\r\n", "", {"/a", ""}},
        LoadCase{"BlankLineInside", "/b\r\n\r\n/a\r\n", "/a", {"/b", "", "/a"}},
        LoadCase{"LineFeedOnly", "/a\n/b\n", "/b", {"/a", "/b"}},
        LoadCase{"LoneCarriageReturn", "/a\r/b", "/b", {"/a", "/b"}},
        LoadCase{"NoTrimming", " /a b \r\n", " /a b ", {" /a b "}},
        LoadCase{"DuplicatesAndCaseAsWritten", "/JOBS\r\n/jobs\r\n/JOBS\r\n", "/JOBS", {"/JOBS", "/jobs", "/JOBS"}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// A folder in the file's place is not a missing file, so neither loader may fall back to the
// default target or an empty list.
TEST(SelectionLoadFailure, FolderAtTheFileNameIsAFailure) {
    TempDir program;
    test_support::makeFolders(program / kTargetFolderFile);
    test_support::makeFolders(program / kFolderListFile);

    EXPECT_THROW(engine::loadTargetFolder(program.path()), platform::Failure);
    EXPECT_THROW(engine::loadSourceFolders(program.path()), platform::Failure);
}

TEST(SelectionSave, WritesWholeFilesThatLoadBack) {
    TempDir program;
    // The old target text is longer than the new one, 14 bytes against 9. A save that wrote over
    // it without truncating would leave "der\r\n" behind, and that would load back as the target.
    writeFile(program / kTargetFolderFile, "/old\r\n/older\r\n");
    writeFile(program / kFolderListFile, "/x\r\n/y\r\n/z\r\n");

    engine::saveTargetFolder(program.path(), "/backup");
    engine::saveSourceFolders(program.path(), {"/jobs/b", "", "/jobs/a"});

    EXPECT_EQ(readFile(program / kTargetFolderFile), "/backup\r\n");
    EXPECT_EQ(readFile(program / kFolderListFile), "/jobs/b\r\n\r\n/jobs/a\r\n");
    EXPECT_EQ(engine::loadTargetFolder(program.path()), "/backup");
    EXPECT_EQ(engine::loadSourceFolders(program.path()), (std::vector<std::string>{"/jobs/b", "", "/jobs/a"}));
}

TEST(SelectionSave, TargetWithALineBreakIsRefusedAndTheFileKept) {
    TempDir program;
    writeFile(program / kTargetFolderFile, "/old\r\n");

    // Loading takes the last line, so "/a\nb" written as it stands would come back as "b". The
    // save has to throw before it touches the old file.
    for (const std::string target : {"/a\nb", "/a\rb"}) {
        try {
            engine::saveTargetFolder(program.path(), target);
            ADD_FAILURE() << "saved a target holding a line break";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.message(), "Cannot save the target folder to '" + program / kTargetFolderFile +
                                             "': The folder's name holds a line break");
        }
    }
    EXPECT_EQ(readFile(program / kTargetFolderFile), "/old\r\n");
}

}  // namespace
