#include "unattended/unattended_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/backup_log.h"
#include "engine/selection.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"
#include "platform/text_file.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::makeFolders;
using test_support::TempDir;
using test_support::writeFile;

// A saved selection of one source folder holding two drawings, backed up
// with the host's flush; a folder of the work tree stands for /media.
class UnattendedRun : public testing::Test {
protected:
    UnattendedRun() {
        writeFile(work / "jobs/PLAN.DWG", "plan");
        writeFile(work / "jobs/PLAN.DXF", "exchange");
        writeFile(work / "jobs/B.DWG", "b");
        makeFolders(work / "media");
    }

    void saveSelection(const std::string& target) {
        engine::saveTargetFolder(program.path(), target);
        engine::saveSourceFolders(program.path(), {source});
    }

    int run(bool allFileTypes = false) {
        return unattended::backUpSavedSelection(allFileTypes, host, out, err);
    }

    std::string mirror(const std::string& target) const {
        return platform::destinationFolder(platform::hostStyle(), target, source);
    }

    TempDir program;
    TempDir work;
    const std::string source = work / "jobs";
    unattended::Host host{[this] { return program.path(); }, platform::flushFileSystem, {work / "media"}};
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(UnattendedRun, FailureLinesReachTheErrorStreamAsTheyAreWrittenAndTheCountsCome) {
    const std::string target = work / "target";
    saveSelection(target);
    writeFile(mirror(target) + "PLAN.DWG", "earlier");
    test_support::makeReadOnly(mirror(target) + "PLAN.DWG");
    // The flush comes after the last copy and before the counts.
    std::string errorsBeforeTheEnd;
    host.flush = [&](const std::string& root) {
        errorsBeforeTheEnd = err.str();
        platform::flushFileSystem(root);
    };

    EXPECT_EQ(run(), unattended::kSomeNotBackedUp);

    EXPECT_NE(errorsBeforeTheEnd.find(" - " + (work / "jobs/PLAN.DWG") + " - " + test_support::readOnlyDescription() +
                                      " (copying to " + mirror(target) + "PLAN.DWG)\n"),
              std::string::npos)
        << errorsBeforeTheEnd;
    EXPECT_EQ(err.str(), errorsBeforeTheEnd);
    EXPECT_EQ(out.str(), "2 Files Processed\n1 Files Backed Up\n1 Files NOT Backed Up\n");
}

TEST_F(UnattendedRun, AllFileTypesHoldsForThisRun) {
    const std::string target = work / "target";
    saveSelection(target);
    EXPECT_EQ(run(true), unattended::kAllBackedUp);
    EXPECT_EQ(out.str(), "3 Files Processed\n3 Files Backed Up\n0 Files NOT Backed Up\n");
    EXPECT_EQ(test_support::readFile(mirror(target) + "PLAN.DXF"), "exchange");
    EXPECT_EQ(err.str(), "");
}

TEST_F(UnattendedRun, AnAbsentDriveFailsTheRunWithItsPathAndNothingIsMade) {
    const std::string target = test_support::absentDriveFolder(work / "media");
    if (target.empty()) GTEST_SKIP() << "every drive letter is taken";
    saveSelection(target);
    EXPECT_EQ(run(), unattended::kRunFailed);
    EXPECT_EQ(err.str(), "drawing-backup: Cannot back up to " + target + ": Device Unavailable\n");
    EXPECT_EQ(out.str(), "0 Files Processed\n0 Files Backed Up\n0 Files NOT Backed Up\n");
    EXPECT_FALSE(platform::pathExists(target));
}

TEST_F(UnattendedRun, ALogThatCannotBeWrittenFailsTheRunAfterItsCopies) {
    const std::string target = work / "target";
    saveSelection(target);
    const std::string log = engine::logPath(program.path());
    makeFolders(log);
    EXPECT_EQ(run(), unattended::kRunFailed);
    EXPECT_EQ(out.str(), "2 Files Processed\n2 Files Backed Up\n0 Files NOT Backed Up\n");
    const std::string refusal = test_support::descriptionOf([&] { platform::appendText(log, "x\r\n"); });
    EXPECT_EQ(err.str(), "drawing-backup: Cannot write to the log " + log + ": " + refusal + "\n");
    EXPECT_EQ(test_support::readFile(mirror(target) + "B.DWG"), "b");
}

TEST_F(UnattendedRun, AProgramFolderThatCannotBeHadStopsTheRunBeforeItStarts) {
    host.programFolder = []() -> std::string {
        throw platform::Failure({"find the user's data folder", "finding the user's data folder"}, ENOENT,
                                "Neither XDG_DATA_HOME nor HOME names the user's data folder", "");
    };
    EXPECT_EQ(run(), unattended::kRunFailed);
    EXPECT_EQ(err.str(),
              "drawing-backup: Cannot find the user's data folder: Neither XDG_DATA_HOME nor HOME names the user's "
              "data folder\n");
    EXPECT_EQ(out.str(), "");
}

// A path in a failure of the run, the data folder's for one, may hold
// controls: shown as the log shows them, it can forge no line.
TEST_F(UnattendedRun, AFailuresPathIsShownAsTheLogShowsIt) {
    const std::string folder = "/home/a\x1b[2Kb\xe2\x80\xa8" "01-01-2030 00.00 - x - Backup Successfull";
    host.programFolder = [&]() -> std::string {
        throw platform::Failure({"use the data folder", "using the data folder"}, EPERM,
                                "The folder belongs to another user (uid 1001)", folder);
    };
    EXPECT_EQ(run(), unattended::kRunFailed);
    EXPECT_EQ(err.str(), "drawing-backup: Cannot use the data folder " + engine::shownOnOneLine(folder) +
                             ": The folder belongs to another user (uid 1001)\n");
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos);
}

// Streams that take nothing more (closed, or their reader gone) change
// nothing of the run.
TEST_F(UnattendedRun, StreamsThatFailEndNothing) {
    const std::string target = work / "target";
    saveSelection(target);
    out.setstate(std::ios::badbit);
    err.setstate(std::ios::badbit);
    EXPECT_EQ(run(), unattended::kAllBackedUp);
    EXPECT_EQ(test_support::readFile(mirror(target) + "PLAN.DWG"), "plan");
}

}  // namespace
