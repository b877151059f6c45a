#include "unattended/unattended_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "engine/backup_log.h"
#include "engine/program_folder_lock.h"
#include "engine/selection.h"
#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "tests/support/host_fixture.h"
#include "tests/support/log_entries.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::makeFolders;
using test_support::TempDir;
using test_support::writeFile;

// The files of `folder`, each with its content and the time it was last
// written: a file rewritten whole, even with the same content, shows.
std::map<std::string, std::pair<std::string, fs::file_time_type>> filesIn(const std::string& folder) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(test_support::hostPath(folder))) {
        const std::string path = platform::programFile(folder, entry.path().filename().string().c_str());
        files[path] = {test_support::readFile(path), entry.last_write_time()};
    }
    return files;
}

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

    // Copies as the host does, and counts each copy made in `copies`.
    void countCopiesIn(std::atomic<int>& copies) {
        host.copy = [&copies](const std::string& from, const std::string& to, platform::TargetFolder folder,
                              platform::WriteBack writeBack, platform::UnchangedBy unchanged,
                              std::chrono::milliseconds settle) {
            platform::copyFile(from, to, folder, writeBack, unchanged, settle);
            ++copies;
        };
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
    EXPECT_EQ(err.str(), "drawing-backup: Cannot back up to '" + target + "': Device Unavailable\n");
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
    EXPECT_EQ(err.str(), "drawing-backup: Cannot write to the log '" + log + "': " + refusal + "\n");
    EXPECT_EQ(test_support::readFile(mirror(target) + "B.DWG"), "b");
}

// What nobody foresaw never ends the program unsaid: a line, and exit 2.
TEST_F(UnattendedRun, AnUnforeseenFaultOfTheRunIsAFailureOfTheRun) {
    saveSelection(work / "target");
    host.flush = [](const std::string&) { throw std::logic_error("the flush fell over"); };
    EXPECT_EQ(run(), unattended::kRunFailed);
    EXPECT_EQ(err.str(), "drawing-backup: Cannot run the backup: the flush fell over\n");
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
    EXPECT_EQ(err.str(), "drawing-backup: Cannot use the data folder '" + engine::shownOnOneLine(folder) +
                             "': The folder belongs to another user (uid 1001)\n");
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

// Nothing saved to back up (the window never ran a backup, or its list was
// emptied before the last one): the run says what to do and writes nothing,
// not even the selection files a start of the window would make, nor the
// program folder's lock file.
TEST_F(UnattendedRun, NothingSavedToBackUpExitsTwoSaysWhatToDoAndWritesNothing) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases = {
        {"no selection file", [](const std::string&) {}},
        {"an empty folder list",
         [&](const std::string& folder) {
             engine::saveTargetFolder(folder, work / "target");
             engine::saveSourceFolders(folder, {});
         }},
    };
    for (const auto& [name, prepare] : cases) {
        TempDir folder;
        prepare(folder.path());
        const auto before = filesIn(folder.path());
        std::ostringstream caseOut;
        std::ostringstream caseErr;
        unattended::Host caseHost = host;
        caseHost.programFolder = [&] { return folder.path(); };

        EXPECT_EQ(unattended::backUpSavedSelection(false, caseHost, caseOut, caseErr), unattended::kRunFailed) << name;

        EXPECT_EQ(caseErr.str(),
                  std::string("drawing-backup: nothing to back up: no source folder has been saved. Open the window (") +
                      (platform::hostStyle() == platform::PathStyle::Windows
                           ? "Brisquel Drawing Backup in the Start menu, or drawing-backup.exe"
                           : "drawing-backup") +
                      "), add the folders to back up, choose the target and click Start Backup once; "
                      "--backup then backs up that selection.\n")
            << name;
        EXPECT_EQ(caseOut.str(), "") << name;
        EXPECT_EQ(filesIn(folder.path()), before) << name << ": the lock file included";
    }
    EXPECT_FALSE(platform::pathExists(work / "target"));
}

// A source folder renamed, or on a share that is not mounted: backed up as
// the window backs it up (its mirror made, nothing logged), but the run
// that nobody watches names it and does not call itself whole.
TEST_F(UnattendedRun, AMissingSourceFolderIsNamedAndTheRunExitsOne) {
    const std::string target = work / "target";
    const std::string missing = work / "renamed";
    engine::saveTargetFolder(program.path(), target);
    engine::saveSourceFolders(program.path(), {missing, source});

    EXPECT_EQ(run(), unattended::kSomeNotBackedUp);

    EXPECT_EQ(err.str(), "drawing-backup: the source folder " + missing +
                             " does not exist (renamed, or on a drive or share that is not mounted)\n");
    EXPECT_EQ(out.str(), "2 Files Processed\n2 Files Backed Up\n0 Files NOT Backed Up\n");
    EXPECT_EQ(test_support::logEntries(engine::logPath(program.path())).size(), 2u);
    EXPECT_TRUE(platform::pathExists(platform::destinationFolder(platform::hostStyle(), target, missing)));
}

// A signal that asks the run to stop: it stops at its next file, says how
// far it got, and ends with a status of its own; each copy made is logged.
TEST_F(UnattendedRun, AStopSignalEndsTheRunAtItsNextFileWithAStatusOfItsOwn) {
    for (int i = 0; i < 8; ++i) writeFile(work / ("jobs/D" + std::to_string(i) + ".DWG"), "d");
    saveSelection(work / "target");
    // The request comes once the fourth copy is made, to whichever thread
    // looks first.
    std::atomic<int> copies{0};
    countCopiesIn(copies);
    host.stopSignal = [&copies] { return copies >= 4 ? SIGTERM : 0; };
    // The copies made before the stop are flushed before the program ends.
    std::vector<std::string> flushed;
    host.flush = [&](const std::string& root) {
        flushed.push_back(root);
        platform::flushFileSystem(root);
    };

    EXPECT_EQ(run(), unattended::kStoppedBySignal + SIGTERM);

    EXPECT_EQ(err.str(), "drawing-backup: stopped by SIGTERM after 4 files processed, each backed up whole or not "
                         "at all and logged; the rest of the selection was not backed up.\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(test_support::logEntries(engine::logPath(program.path())).size(), 4u);
    EXPECT_EQ(flushed, std::vector<std::string>{work / "target/"});
}

// A stopped run whose flush fails says that its copies may not all be on
// the drive, after what it says of the stop.
TEST_F(UnattendedRun, AStoppedRunWhoseFlushFailsSaysSo) {
    saveSelection(work / "target");
    std::atomic<int> copies{0};
    countCopiesIn(copies);
    host.stopSignal = [&copies] { return copies >= 1 ? SIGINT : 0; };
    const platform::Failure failure = platform::Failure::fromErrno(platform::kFlushing, EIO, work / "target/");
    host.flush = [&](const std::string&) { throw failure; };

    EXPECT_EQ(run(), unattended::kStoppedBySignal + SIGINT);

    // Windows' stop requests are its console's keys.
    const std::string stoppedBy =
        platform::hostStyle() == platform::PathStyle::Windows ? "Ctrl+C or Ctrl+Break" : "SIGINT";
    EXPECT_EQ(err.str(), "drawing-backup: stopped by " + stoppedBy +
                             " after 1 files processed, each backed up whole or not at all and logged; the rest of "
                             "the selection was not backed up.\n"
                             "drawing-backup: the copies made may not all be on the drive yet: " +
                             failure.message() + "\n");
}

// A copy stuck in a call that never returns (a share gone dead): the stop
// ends the run all the same once the run's time for its copies under way
// has passed, the copy is left in its call, and the status and the error
// stream say so. Every line of the log is a copy made.
TEST_F(UnattendedRun, AStopWithACopyStuckInItsCallLeavesItAndSaysSo) {
    saveSelection(work / "target");
    std::atomic<bool> stuck{false};
    host.copy = [&stuck](const std::string& from, const std::string& to, platform::TargetFolder folder,
                         platform::WriteBack writeBack, platform::UnchangedBy unchanged,
                         std::chrono::milliseconds settle) {
        if (from.ends_with("B.DWG")) {
            stuck = true;
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        }
        platform::copyFile(from, to, folder, writeBack, unchanged, settle);
    };
    host.stopSignal = [&stuck] { return stuck ? SIGTERM : 0; };
    host.abandonStuckCopiesAfter = std::chrono::milliseconds(100);

    EXPECT_EQ(run(), unattended::kCopiesAbandoned);

    EXPECT_NE(err.str().find("drawing-backup: stopped by SIGTERM after "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("\ndrawing-backup: 1 copies under way did not end (a share or drive that no longer "
                             "answers) and were abandoned: those files are not backed up\n"),
              std::string::npos)
        << err.str();
    for (const std::string& entry : test_support::logEntries(engine::logPath(program.path()))) {
        EXPECT_EQ(entry, source + platform::separator(platform::hostStyle()) + "PLAN.DWG - Backup Successfull");
    }
}

// On a terminal each file's progress is one row rewritten in place, cleared
// before a failure line and at the end; elsewhere (cron, the journal) none
// is written, as the tests above show.
TEST_F(UnattendedRun, OnATerminalProgressIsOneRowRewrittenInPlace) {
    const std::string target = work / "target";
    saveSelection(target);
    writeFile(mirror(target) + "PLAN.DWG", "earlier");
    test_support::makeReadOnly(mirror(target) + "PLAN.DWG");
    host.progressOnTerminal = true;

    EXPECT_EQ(run(), unattended::kSomeNotBackedUp);

    const std::string shown = err.str();
    const std::string clear = "\r\x1b[K";
    EXPECT_NE(shown.find(clear + "0 files done; Backing Up :  "), std::string::npos) << shown;
    EXPECT_NE(shown.find(clear + "1 files done; Backing Up :  "), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with(clear) || shown.ends_with("\n")) << "the row is left empty";
    std::size_t failureLines = 0;
    for (std::size_t start = 0, end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = shown.substr(start, end - start);
        const std::size_t lastClear = line.rfind(clear);
        const std::string seen = lastClear == std::string::npos ? line : line.substr(lastClear + clear.size());
        EXPECT_NE(seen.find(" - " + (work / "jobs/PLAN.DWG") + " - "), std::string::npos) << seen;
        ++failureLines;
    }
    EXPECT_EQ(failureLines, 1u);
    for (std::size_t at = shown.find(clear); at != std::string::npos;) {
        const std::size_t next = shown.find(clear, at + clear.size());
        const std::string row = shown.substr(at + clear.size(), next == std::string::npos ? std::string::npos : next - at - clear.size());
        if (row.find(" files done; ") != std::string::npos) {
            EXPECT_LE(row.size(), 79u) << row;
        }
        at = next;
    }
    EXPECT_EQ(out.str(), "2 Files Processed\n1 Files Backed Up\n1 Files NOT Backed Up\n");
}

// A row cut to the terminal's width is cut at a character's start, never
// inside a name's multi-byte character.
TEST_F(UnattendedRun, AProgressRowIsCutBetweenCharacters) {
    if (platform::hostStyle() != platform::PathStyle::Posix) GTEST_SKIP() << "names are bytes of UTF-8 on POSIX alone";
    const std::string shownBefore = "0 files done; Backing Up :  " + work.path() + "/";
    // The cut (76 bytes in) falls on the second byte of an "é".
    const std::size_t pad = shownBefore.size() % 2 == 0 ? 1 : 0;
    ASSERT_LT(shownBefore.size() + pad, 70u) << "the work folder's path is too long for this test";
    const std::string folder = work / (std::string(pad, 'x') + [] {
                                          std::string accents;
                                          for (int i = 0; i < 40; ++i) accents += "\xc3\xa9";
                                          return accents;
                                      }());
    writeFile(folder + "/PLAN.DWG", "plan");
    engine::saveTargetFolder(program.path(), work / "target");
    engine::saveSourceFolders(program.path(), {folder});
    host.progressOnTerminal = true;

    EXPECT_EQ(run(), unattended::kAllBackedUp);

    const std::string clear = "\r\x1b[K";
    const std::size_t start = err.str().find(clear) + clear.size();
    const std::string row = err.str().substr(start, err.str().find(clear, start) - start);
    ASSERT_TRUE(row.ends_with("...")) << row;
    const std::string kept = row.substr(0, row.size() - 3);
    EXPECT_EQ(kept.size(), 75u);
    EXPECT_TRUE(kept.ends_with("\xc3\xa9")) << "a whole character last";
}

}  // namespace
