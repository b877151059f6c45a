#include "engine/backup_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/log_journal.h"
#include "engine/program_folder_lock.h"
#include "platform/desktop_programs.h"
#include "platform/failure.h"
#include "tests/support/recording_starter.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

TEST(BackupLog, LinesHaveTheirFixedForm) {
    EXPECT_EQ(engine::successLine("10-08-2001 14.05", "/jobs/2001/PLAN.DWG"),
              "10-08-2001 14.05 - /jobs/2001/PLAN.DWG - Backup Successfull");
    EXPECT_EQ(engine::failureLine("10-08-2001 14.05", "/jobs/2001/PLAN.DWG", "Permission denied"),
              "10-08-2001 14.05 - /jobs/2001/PLAN.DWG - Permission denied");
    // A name may hold line breaks; the entry must stay one line.
    EXPECT_EQ(engine::successLine("10-08-2001 14.05", "/jobs\r\n2001/a\nb.dwg"),
              "10-08-2001 14.05 - /jobs\\r\\n2001/a\\nb.dwg - Backup Successfull");
}

// Nothing of a name may end its line or act on the terminal that shows it.
TEST(BackupLog, ControlsAndSeparatorsInANameAreShownEscaped) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain/PLAN.DWG", "plain/PLAN.DWG"},
        {"a\rb\nc", "a\\rb\\nc"},
        {std::string("nul\0.dwg", 8), "nul\\x00.dwg"},
        {"esc\x1b[2J\x0b\x0c\t\x7f", "esc\\x1B[2J\\x0B\\x0C\\x09\\x7F"},
        {"c1\xc2\x80 nel\xc2\x85 csi\xc2\x9b apc\xc2\x9f", "c1\\u0080 nel\\u0085 csi\\u009B apc\\u009F"},
        {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029"},
        // Printable UTF-8 and bytes that are not UTF-8 at all stay as they are.
        {"pl\xc3\xa4n \xe2\x80\xa6 \xc2\xa0 \x85\xe2\x80", "pl\xc3\xa4n \xe2\x80\xa6 \xc2\xa0 \x85\xe2\x80"},
        // A backslash forges nothing: a name that holds one is shown as it is.
        {"back\\dir\\x1B", "back\\dir\\x1B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::shownOnOneLine(c.name), c.shown) << c.shown;
        EXPECT_EQ(engine::successLine("10-08-2001 14.05", c.name), "10-08-2001 14.05 - " + c.shown + " - Backup Successfull");
        EXPECT_EQ(engine::failureLine("10-08-2001 14.05", "/jobs", "No such file (copying to " + c.name + ")"),
                  "10-08-2001 14.05 - /jobs - No such file (copying to " + c.shown + ")");
    }
}

TEST(BackupLog, AppendsAfterWhatIsThere) {
    TempDir program;
    EXPECT_EQ(engine::logPath(program.path()), program / "VelMora.log");

    engine::appendToLog(program.path(), "first\r\n");
    engine::appendToLog(program.path(), "second\r\nthird\r\n");

    EXPECT_EQ(test_support::readFile(program / "VelMora.log"), "first\r\nsecond\r\nthird\r\n");
}

TEST(BackupLog, LogThatCannotBeWrittenIsAFailure) {
    TempDir program;
    // A folder that bears the log's name cannot be opened for writing.
    test_support::makeFolders(program / "VelMora.log");
    EXPECT_THROW(engine::appendToLog(program.path(), "line\r\n"), platform::Failure);
}

TEST(BackupLog, ViewLogStartsTheEditorWithTheLogPath) {
    TempDir program;
    test_support::RecordingStarter starter;

    engine::viewLog(program.path(), starter);

    // Stops here when nothing was started, since the next line reads element 0.
    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0], platform::textEditorCommand(program / "VelMora.log"));
}

// The user reads a killed run's lines in their order, unless a run is going:
// its journal is its own.
TEST(BackupLog, ViewLogFirstFoldsTheJournalOfAKilledRunButNotOfOneGoing) {
    TempDir program;
    test_support::RecordingStarter starter;
    test_support::writeFile(engine::logJournalPath(program.path()), "0 1 0 b\r\n0 0 0 a\r\n");
    {
        const std::optional<platform::FileLock> going = engine::lockProgramFolder(program.path());
        ASSERT_TRUE(going);
        engine::viewLog(program.path(), starter);
        EXPECT_FALSE(std::filesystem::exists(test_support::hostPath(program / "VelMora.log")));
    }

    engine::viewLog(program.path(), starter);

    EXPECT_EQ(test_support::readFile(program / "VelMora.log"), "a\r\nb\r\n");
    EXPECT_EQ(starter.started.size(), 2u);
}

}  // namespace
