#include <gtest/gtest.h>
#include <windows.h>

#include "engine/selection.h"
#include "tests/engine/backup_run_fixture.h"

namespace {

using backup_run_test::BackupRun;
using backup_run_test::in;

// "日本": neither character is in the Western European code page, Wine's
// default; every other name here is.
constexpr const char* kOutsideTheCodePage = "\xE6\x97\xA5\xE6\x9C\xAC";

// One folder the folder-list file cannot hold costs no other folder its
// place: the run backs up all four, saves the three it can, and says which
// one it could not and why.
TEST_F(BackupRun, AFolderTheCodePageCannotHoldIsBackedUpAndNamedTheOthersSaved) {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << GetACP();
    const std::vector<std::string> folders{sourceWith("jobs\\2001", {"a.dwg"}),
                                           sourceWith(std::string("jobs\\") + kOutsideTheCodePage, {"b.dwg"}),
                                           sourceWith("jobs\\caf\xC3\xA9", {"c.dwg"}),
                                           sourceWith("jobs\\2002", {"d.dwg"})};
    const engine::RunCounts counts = run(folders);
    EXPECT_EQ(counts.backedUp, 4);
    EXPECT_EQ(engine::loadSourceFolders(program.path()),
              (std::vector<std::string>{folders[0], folders[2], folders[3]}));
    ASSERT_EQ(observer.runFailures.size(), 1u);
    const std::string message = observer.runFailures.front().message();
    EXPECT_NE(message.find("save the folder list to"), std::string::npos) << message;
    EXPECT_NE(message.find(folders[1]), std::string::npos) << message;
    EXPECT_NE(message.find("ANSI code page"), std::string::npos) << message;
    EXPECT_EQ(engine::loadTargetFolder(program.path()), target);
    EXPECT_TRUE(platform::pathExists(in(mirror(folders[1]), "b.dwg")));
}

}  // namespace
