/*
 * Runs whole backups against real temporary folders and checks what they leave behind: the copies
 * in the mirror, the log, the two selection files, the returned counts and the calls the observer
 * received. Most tests build sources with the fixture's sourceWith, start the backup through run
 * and compare with mirror, which gives the destination folder with its trailing separator. Log
 * entries are compared without their stamps and in sorted order, so each expected list must be
 * sorted too. The last two tests call CreateFolderChain directly, without a backup.
 */
#include "engine/backup_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/backup_log.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/folder_chain.h"
#include "platform/text_file.h"
#include "tests/engine/backup_run_fixture.h"
#include "tests/support/host_faults.h"
#include "tests/support/host_fixture.h"
#include "tests/support/run_counts.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using backup_run_test::BackupRun;
using backup_run_test::BackupRunFailure;
using backup_run_test::RunFailureCase;
using backup_run_test::in;
using backup_run_test::namesIn;
using engine::RunCounts;
using test_support::Counts;
using test_support::countsOf;
using test_support::makeFolders;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

// One setting of the file type switch and the names it should let through. `copied` must be in
// byte order, because it is compared with the sorted result of namesIn: capitals come before small
// letters, so PLAN.DXF stands before Part.DwG and c.dwgx after both.
struct SwitchCase {
    const char* name;
    bool allFileTypes;
    std::vector<std::string> copied;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of a dump of the struct's bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class BackupRunSwitch : public BackupRun, public testing::WithParamInterface<SwitchCase> {};

// The source mixes matching and non-matching names with a hidden file, a system entry and a
// subfolder, so one listing exercises each reason to skip an entry.
TEST_P(BackupRunSwitch, CopiesThePlainFilesThatMatchWithTheirTimes) {
    const SwitchCase& c = GetParam();
    const std::string source = sourceWith("jobs/2001", {"PLAN.DWG", "site.dwg", "Part.DwG", "PLAN.DXF", "c.dwgx", "sub/INNER.DWG"});
    test_support::writeHiddenFile(source, "hidden.dwg", "hidden");
    test_support::makeSystemEntry(source, "system.dwg");
    // Each named file gets a time of its own, an hour after the one before: 1000003600 for
    // PLAN.DWG, 1000007200 for site.dwg and so on. A copy stamped with the moment of copying, or
    // with another file's time, would then differ from its source.
    long time = 1000000000;
    for (const char* name : {"PLAN.DWG", "site.dwg", "Part.DwG", "PLAN.DXF"}) test_support::setModificationTime(in(source, name), time += 3600);

    const RunCounts result = run({source}, c.allFileTypes);

    // The three counts are the total, those backed up and those failed. With DrawingsOnly n is 3,
    // with AllFileTypes it is 5; skipped entries do not enter even the total.
    const std::int64_t n = static_cast<std::int64_t>(c.copied.size());
    EXPECT_EQ(countsOf(result), Counts(n, n, 0));
    // An ASSERT, since the loop below reads each of these copies and would only add noise if one
    // were missing.
    ASSERT_EQ(namesIn(mirror(source)), c.copied);  // no hidden file, no FIFO, no subfolder
    std::vector<std::string> expectedLog;
    for (const std::string& name : c.copied) {
        EXPECT_EQ(readFile(mirror(source) + name), "drawing " + name);
        EXPECT_EQ(test_support::modificationTime(mirror(source) + name), test_support::modificationTime(in(source, name)));
        expectedLog.push_back(in(source, name) + " - Backup Successfull");
    }
    // Matches the sorting done by logEntries; the run itself logs in whatever order the file
    // system lists the folder.
    std::sort(expectedLog.begin(), expectedLog.end());
    EXPECT_EQ(logEntries(), expectedLog);
    EXPECT_EQ(observer.progress.size(), c.copied.size());
    // Searched for rather than expected at an index, because the listing order decides when
    // PLAN.DWG has its turn.
    EXPECT_NE(std::find(observer.progress.begin(), observer.progress.end(),
                        "Backing Up :  " + in(source, "PLAN.DWG") + "  to  " + mirror(source)),
              observer.progress.end());
    EXPECT_TRUE(observer.runFailures.empty());
}

// The first case shows that the extension is matched without regard to case and as a whole:
// Part.DwG passes, while c.dwgx, which merely begins its extension with dwg, does not.
INSTANTIATE_TEST_SUITE_P(Switch, BackupRunSwitch,
                         testing::Values(SwitchCase{"DrawingsOnly", false, {"PLAN.DWG", "Part.DwG", "site.dwg"}},
                                         SwitchCase{"AllFileTypes", true, {"PLAN.DWG", "PLAN.DXF", "Part.DwG", "c.dwgx", "site.dwg"}}),
                         [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// Both files already have an earlier copy, and only one of them is read-only. The other being
// replaced proves that the refusal comes from the attribute, not from the mere presence of a copy.
TEST_F(BackupRun, ReadOnlyEarlierCopyIsKeptAndTheRunGoesOn) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG", "B.DWG"});
    writeFile(mirror(source) + "PLAN.DWG", "earlier plan");
    test_support::makeReadOnly(mirror(source) + "PLAN.DWG");
    writeFile(mirror(source) + "B.DWG", "earlier b");

    EXPECT_EQ(countsOf(run({source})), Counts(2, 1, 1));

    EXPECT_EQ(readFile(mirror(source) + "PLAN.DWG"), "earlier plan");
    EXPECT_EQ(readFile(mirror(source) + "B.DWG"), "drawing B.DWG");
    // The entry starts with the source file and names the destination in brackets after the host's
    // own reason, so a reader sees both ends of the failed copy.
    const std::string failure = in(source, "PLAN.DWG") + " - " + test_support::readOnlyDescription() +
                                " (copying to " + mirror(source) + "PLAN.DWG)";
    EXPECT_EQ(logEntries(), (std::vector<std::string>{in(source, "B.DWG") + " - Backup Successfull", failure}));
    // The observer hears the failure line as the log has it.
    const std::vector<std::string> logged = platform::readLines(engine::logPath(program.path()));
    // Stops the test before the index below would reach into an empty vector.
    ASSERT_EQ(observer.failureLines.size(), 1u);
    EXPECT_NE(std::find(logged.begin(), logged.end(), observer.failureLines[0]), logged.end());
    EXPECT_TRUE(observer.failureLines[0].ends_with(" - " + failure));
}

class BackupRunTemporaries : public BackupRun, public testing::WithParamInterface<test_support::Temporaries> {
protected:
    // Built from the parameter before the test body starts and destroyed after it ends, so it
    // spans the whole run.
    test_support::TemporariesOfKind kind{GetParam()};
};

// What a killed run left goes; what a live run in another program is writing
// into the same folder stays and is committed.
TEST_P(BackupRunTemporaries, TemporaryLeftByAKilledRunIsRemovedAndALiveOneKept) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});
    makeFolders(mirror(source));
    test_support::leaveStaleTemporary(mirror(source) + "KILLED.DWG");
    // A second stale temporary, in the program folder beside the folder list, shows that the
    // cleaning covers the selection files as well as the mirror.
    test_support::leaveStaleTemporary(program / engine::kFolderListFile);
    // Stays open and uncommitted across the run below, standing for the other program. Its
    // temporary must outlive the cleaning, or the commit at the end would have nothing to put
    // under the name OTHER.DWG.
    platform::AtomicFile live(mirror(source) + "OTHER.DWG", platform::AtomicFile::Expected::Replacing);
    live.write("other", 5);
    ASSERT_EQ(test_support::temporariesUnder(target).size(), 2u) << "the killed run's and the live one's";

    EXPECT_EQ(countsOf(run({source})), Counts(1, 1, 0));

    EXPECT_EQ(test_support::temporariesUnder(program.path()), std::vector<std::string>{});
    // Of the two counted before the run, one is left; the commit below turns it into OTHER.DWG,
    // after which none remain.
    ASSERT_EQ(test_support::temporariesUnder(target).size(), 1u);
    live.commitReplacing();
    EXPECT_EQ(readFile(mirror(source) + "OTHER.DWG"), "other");
    EXPECT_EQ(test_support::temporariesUnder(target), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, BackupRunTemporaries, test_support::kTemporaryKinds,
                         test_support::temporariesName);

TEST_F(BackupRun, FolderWhoseDestinationCannotBeCreatedFailsAloneAndTheNextIsBackedUp) {
    const std::string blocked = sourceWith("blocked/A", {"X.DWG"});
    const std::string open = sourceWith("open/B", {"Y.DWG"});
    // The mirror of work/blocked/A, and that of work/blocked: the same
    // without its last part.
    const std::string blockedMirror = mirror(blocked).substr(0, mirror(blocked).size() - 1);
    // Cuts two characters, the separator and the one-letter name A, which leaves the mirror of
    // work/blocked. Giving the source folder a longer name would need a longer cut.
    writeFile(blockedMirror.substr(0, blockedMirror.size() - 2), "a plain file where a mirror folder must go");
    // Provokes the same refusal outside the run to learn the host's wording, so the expected entry
    // holds on each system.
    const std::string refusal = test_support::descriptionOf([&] { platform::createFolder(blockedMirror); });

    // The blocked folder counts as one failure in the total, although its X.DWG is not counted:
    // one failed folder and one copied file make 2.
    EXPECT_EQ(countsOf(run({blocked, open})), Counts(2, 1, 1));

    EXPECT_EQ(readFile(mirror(open) + "Y.DWG"), "drawing Y.DWG");
    // Joining with an empty name adds just the separator, the form in which a failed folder is
    // logged. The blocked entry comes first because "blocked" sorts before "open".
    EXPECT_EQ(logEntries(), (std::vector<std::string>{in(blocked, "") + " - " + refusal + " (creating " + blockedMirror + ")",
                                                      in(open, "Y.DWG") + " - Backup Successfull"}));
}

// Earlier contents are planted so that a run that skipped writing on an empty list would be
// caught: the old target and the two old folders would still be there.
TEST_F(BackupRun, EmptyListRewritesBothSelectionFiles) {
    writeFile(program / engine::kTargetFolderFile, "/earlier\r\n");
    writeFile(program / engine::kFolderListFile, "/earlier/a\r\n/earlier/b\r\n");

    EXPECT_EQ(countsOf(run({})), Counts(0, 0, 0));

    EXPECT_EQ(readFile(program / engine::kTargetFolderFile), target + "\r\n");
    EXPECT_EQ(readFile(program / engine::kFolderListFile), "");
    EXPECT_FALSE(platform::pathExists(program / engine::kLogFile));
    EXPECT_TRUE(observer.progress.empty());
    EXPECT_TRUE(observer.runFailures.empty());
}

// A folder that is gone counts neither as a file nor as a failure, and since nothing is logged the
// log file is not even created.
TEST_F(BackupRun, MissingSourceFolderStillGetsItsMirrorAndNoLogLine) {
    const std::string missing = work / "gone/A";

    EXPECT_EQ(countsOf(run({missing})), Counts(0, 0, 0));

    EXPECT_TRUE(fs::is_directory(test_support::hostPath(mirror(missing))));
    EXPECT_FALSE(platform::pathExists(program / engine::kLogFile));
}

// Duplicates are not merged: the second pass copies over the first one's result, both are counted
// and logged, and the saved list keeps both lines.
TEST_F(BackupRun, FolderListedTwiceIsCopiedAndLoggedTwice) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});

    EXPECT_EQ(countsOf(run({source, source})), Counts(2, 2, 0));

    const std::string success = in(source, "PLAN.DWG") + " - Backup Successfull";
    EXPECT_EQ(logEntries(), (std::vector<std::string>{success, success}));
    EXPECT_EQ(readFile(program / engine::kFolderListFile), source + "\r\n" + source + "\r\n");
}

// The current folder for the life of the object.
class CurrentFolder {
public:
    // The earlier folder is stored in the initialiser, before the body changes it; the destructor
    // goes back to it.
    explicit CurrentFolder(const std::string& folder) : earlier_(fs::current_path()) {
        fs::current_path(test_support::hostPath(folder));
    }
    ~CurrentFolder() { fs::current_path(earlier_); }

private:
    fs::path earlier_;
};

// A list entry that must be refused, with the log line expected for it, less its stamp.
struct EntryCase {
    const char* name;
    std::string entry;
    std::string logged;  // its failure entry in the log
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class BackupRunEntry : public BackupRun, public testing::WithParamInterface<EntryCase> {};

// Each entry is run together with a good folder, which must still be backed up after the refusal.
TEST_P(BackupRunEntry, EntryThatCannotBeMirroredIsAFolderFailureNeverTheCurrentFolder) {
    const std::string& entry = GetParam().entry;
    // Puts a drawing wherever a wrongly resolved entry would lead: CURRENT.DWG for the blank one,
    // RELATIVE.DWG for relative/path, and X.DWG for /x/../x taken without its root. A copy of one
    // of them would show up in the walk over the target below.
    const std::string current = sourceWith("current", {"CURRENT.DWG", "relative/path/RELATIVE.DWG", "x/X.DWG"});
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});

    RunCounts result;
    {
        // Scoped to the run alone, so that the current folder is back in place before the checks
        // and before the work folder is removed.
        const CurrentFolder inCurrent(current);
        result = run({entry, source});
    }

    EXPECT_EQ(countsOf(result), Counts(2, 1, 1));
    std::vector<std::string> expected{GetParam().logged, in(source, "PLAN.DWG") + " - Backup Successfull"};
    // Where the refused entry falls depends on its text: a quoted one sorts before a path starting
    // with "/", as the quote has the lower byte value.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(logEntries(), expected);
    std::vector<std::string> copied;
    // Walks the whole target, not just the mirror of the good folder, so a stray copy is found
    // wherever it landed.
    for (const auto& e : fs::recursive_directory_iterator(test_support::hostPath(target))) {
        if (e.is_regular_file()) copied.push_back(e.path().string());
    }
    EXPECT_EQ(copied, std::vector<std::string>{mirror(source) + "PLAN.DWG"});
    // The list file holds one folder a line, so an entry with a line break would read back as two
    // and is left out. The other refused entries are still saved; the blank one becomes an empty
    // line.
    const std::string savedEntry = engine::holdsLineBreak(entry) ? "" : entry + "\r\n";
    EXPECT_EQ(readFile(program / engine::kFolderListFile), savedEntry + source + "\r\n");
}

// How the log shows a name: a line break as \n.
std::string shownInTheLog(std::string name) {
    // Each replacement puts two characters in place of one, and the step of 2 resumes the search
    // behind them. In "/x\nsecond/" the break is at index 2, and the search goes on at 4, the "s".
    for (std::size_t at = 0; (at = name.find('\n', at)) != std::string::npos; at += 2) name.replace(at, 1, "\\n");
    return name;
}

// An absolute path in the host's form: on Windows on drive C:, with "\".
std::string absolute(std::string posixForm) {
    // For example, "/x/../x" is returned unchanged on a POSIX host and becomes "C:\x\..\x" on
    // Windows.
    if (platform::hostStyle() == platform::PathStyle::Posix) return posixForm;
    std::replace(posixForm.begin(), posixForm.end(), '/', '\\');
    return "C:" + posixForm;
}

// Rootless entries are expected in quotes, rooted ones with a separator added at their end. The
// ".." case would resolve to plain /x, yet it is refused as written and logged unresolved.
INSTANTIATE_TEST_SUITE_P(Entries, BackupRunEntry,
                         // An entry without a root is shown as given, not as the root
                         // folder; a line break in a name shows as \n, keeping the line whole.
                         testing::Values(EntryCase{"Blank", "", R"("" - Folder has no root and cannot be mirrored)"},
                                         EntryCase{"Relative", "relative/path",
                                                   R"("relative/path" - Folder has no root and cannot be mirrored)"},
                                         EntryCase{"DotDotPart", absolute("/x/../x"),
                                                   absolute("/x/../x/") +
                                                       " - Folder name holds a . or .. part and cannot be mirrored"},
                                         EntryCase{"LineBreak", absolute("/x\nsecond"),
                                                   shownInTheLog(absolute("/x\nsecond/")) +
                                                       " - Folder name holds a line break and cannot be saved"}),
                         [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// Calls runBackup directly because the fixture's run would pass the fixture's own program folder.
// One report is expected however many writes fail: both files have a line to log, and with the
// program folder missing the selection files fail too.
TEST_P(BackupRunFailure, ReportedOnceAndTheRunGoesOnWithHonestCounts) {
    const std::string source = sourceWith("jobs", {"A.DWG", "B.DWG"});

    const RunCounts result = engine::runBackup({target, {source}, false}, GetParam().programFolder(program), observer, platform::flushFileSystem);

    EXPECT_EQ(countsOf(result), Counts(2, 2, 0));
    EXPECT_EQ(observer.runFailures.size(), 1u);
    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_EQ(namesIn(mirror(source)), (std::vector<std::string>{"A.DWG", "B.DWG"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BackupRunFailure,
    testing::Values(RunFailureCase{"LogIsAFolder",
                                   [](const TempDir& program) {
                                       // A folder bearing the log's name makes opening the log for
                                       // writing fail, while the selection files beside it can
                                       // still be written.
                                       makeFolders(program / engine::kLogFile);
                                       return program.path();
                                   }},
                    // Neither the selection files nor the log can be written.
                    RunFailureCase{"ProgramFolderMissing", [](const TempDir& program) { return program / "missing"; }}),
    backup_run_test::runFailureCaseName);

// `created` tells whether the call made a folder, so it turns false on the second, identical call.
TEST(CreateFolderChain, CreatesOnlyWhatIsMissing) {
    TempDir work;
    makeFolders(work / ".hidden");
    writeFile(work / "plain", "a plain file bearing a folder's name");

    const platform::PathStyle style = platform::hostStyle();
    EXPECT_TRUE(engine::CreateFolderChain(style, work / ".hidden/a/b/").created);
    EXPECT_FALSE(engine::CreateFolderChain(style, work / ".hidden/a/b/").created) << "all there now";
    // A plain file at the end of the chain counts as a name already there: no folder is made and
    // nothing is thrown. The next test puts the plain file in the middle of the chain, where it is
    // a failure.
    EXPECT_FALSE(engine::CreateFolderChain(style, work / "plain").created);

    EXPECT_TRUE(fs::is_directory(test_support::hostPath(work / ".hidden/a/b")));
    EXPECT_TRUE(fs::is_regular_file(test_support::hostPath(work / "plain")));
}

TEST(CreateFolderChain, FolderThatCannotBeCreatedIsAFailure) {
    TempDir work;
    writeFile(work / "plain", "a plain file where a folder must go");

    try {
        engine::CreateFolderChain(platform::hostStyle(), work / "plain/sub/");
        // Reached only when the constructor did not throw.
        ADD_FAILURE() << "created a folder under a plain file";
    } catch (const platform::Failure& failure) {
        // The failure must not pass for a name that is already taken, which the chain accepts. Its
        // path names the folder that could not be made, without the trailing separator that was
        // passed in.
        EXPECT_FALSE(platform::meansNameTaken(failure));
        EXPECT_EQ(failure.path(), work / "plain/sub");
    }
}

}  // namespace
