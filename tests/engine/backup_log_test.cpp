#include "engine/backup_log.h"

#include <gtest/gtest.h>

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

TEST(BackupLog, AppendsAfterWhatIsThere) {
    TempDir program;
    EXPECT_EQ(engine::logPath(program.path()), program / "VelMora.log");

    engine::appendToLog(program.path(), "first\r\n");
    engine::appendToLog(program.path(), "second\r\nthird\r\n");

    EXPECT_EQ(test_support::readFile(program / "VelMora.log"), "first\r\nsecond\r\nthird\r\n");
}

TEST(BackupLog, LogThatCannotBeWrittenIsAFailure) {
    TempDir program;
    test_support::makeFolders(program / "VelMora.log");
    EXPECT_THROW(engine::appendToLog(program.path(), "line\r\n"), platform::Failure);
}

TEST(BackupLog, ViewLogStartsTheEditorWithTheLogPath) {
    TempDir program;
    test_support::RecordingStarter starter;

    engine::viewLog(program.path(), starter);

    ASSERT_EQ(starter.started.size(), 1u);
    EXPECT_EQ(starter.started[0], platform::textEditorCommand(program / "VelMora.log"));
}

}  // namespace
