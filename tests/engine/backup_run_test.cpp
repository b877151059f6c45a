#include "engine/backup_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "engine/backup_log.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "platform/process_setup.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/log_entries.h"
#include "tests/support/recording_observer.h"
#include "tests/support/run_counts.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::RunCounts;
using test_support::Counts;
using test_support::countsOf;
using test_support::makeFolders;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

// The names directly in `folder`, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BackupRun : public testing::Test {
protected:
    RunCounts run(std::vector<std::string> folders, bool allFileTypes = false) {
        return engine::runBackup({target, std::move(folders), allFileTypes}, program.path(), observer, platform::flushFileSystem);
    }

    // The folder that mirrors an absolute source folder under the target.
    std::string mirror(const std::string& source) const { return target + source + "/"; }

    // A source folder under the work folder holding a drawing of each name.
    std::string sourceWith(const std::string& relative, std::initializer_list<const char*> drawings) const {
        const std::string folder = work / relative;
        makeFolders(folder);
        for (const char* name : drawings) writeFile(folder + "/" + name, std::string("drawing ") + name);
        return folder;
    }

    // The log's lines without their stamps, sorted (a listing's order is the
    // file system's).
    std::vector<std::string> logEntries() const {
        std::vector<std::string> entries = test_support::logEntries(engine::logPath(program.path()));
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    TempDir program;
    TempDir work;
    const std::string target = work / "target";
    test_support::RecordingObserver observer;
};

struct SwitchCase {
    const char* name;
    bool allFileTypes;
    std::vector<std::string> copied;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class BackupRunSwitch : public BackupRun, public testing::WithParamInterface<SwitchCase> {};

TEST_P(BackupRunSwitch, CopiesThePlainFilesThatMatchWithTheirTimes) {
    const SwitchCase& c = GetParam();
    const std::string source = sourceWith("jobs/2001", {"PLAN.DWG", "plan.dwg", "PLAN.DXF", ".hidden.dwg", "sub/INNER.DWG"});
    ASSERT_EQ(mkfifo((source + "/pipe.dwg").c_str(), 0644), 0);
    long time = 1000000000;
    for (const char* name : {"PLAN.DWG", "plan.dwg", "PLAN.DXF"}) test_support::setModificationTime(source + "/" + name, time += 3600);

    const RunCounts result = run({source}, c.allFileTypes);

    const std::int64_t n = static_cast<std::int64_t>(c.copied.size());
    EXPECT_EQ(countsOf(result), Counts(n, n, 0));
    ASSERT_EQ(namesIn(mirror(source)), c.copied);  // no hidden file, no FIFO, no subfolder
    std::vector<std::string> expectedLog;
    for (const std::string& name : c.copied) {
        EXPECT_EQ(readFile(mirror(source) + name), "drawing " + name);
        EXPECT_EQ(test_support::modificationTime(mirror(source) + name), test_support::modificationTime(source + "/" + name));
        expectedLog.push_back(source + "/" + name + " - Backup Successfull");
    }
    std::sort(expectedLog.begin(), expectedLog.end());
    EXPECT_EQ(logEntries(), expectedLog);
    EXPECT_EQ(observer.progress.size(), c.copied.size());
    EXPECT_NE(std::find(observer.progress.begin(), observer.progress.end(),
                        "Backing Up :  " + source + "/PLAN.DWG  to  " + mirror(source)),
              observer.progress.end());
    EXPECT_TRUE(observer.runFailures.empty());
}

INSTANTIATE_TEST_SUITE_P(Switch, BackupRunSwitch,
                         testing::Values(SwitchCase{"DrawingsOnly", false, {"PLAN.DWG", "plan.dwg"}},
                                         SwitchCase{"AllFileTypes", true, {"PLAN.DWG", "PLAN.DXF", "plan.dwg"}}),
                         [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

struct ModeCase {
    const char* name;
    mode_t parent;  // of the source folder
    mode_t folder;
    mode_t drawing;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class BackupRunModes : public BackupRun, public testing::WithParamInterface<ModeCase> {};

// Under the usual umask, each folder the run makes below the target takes
// the bits of the source folder it mirrors and the copy its drawing's; the
// target folder itself mirrors nothing and takes the host's default.
TEST_P(BackupRunModes, AMirrorIsOpenToNoOneItsSourceIsClosedTo) {
    const ModeCase& c = GetParam();
    const test_support::ScopedUmask umask(022);
    const std::string source = sourceWith("jobs/2001", {"PLAN.DWG"});
    ASSERT_EQ(chmod((source + "/PLAN.DWG").c_str(), c.drawing), 0);
    ASSERT_EQ(chmod(source.c_str(), c.folder), 0);
    ASSERT_EQ(chmod((work / "jobs").c_str(), c.parent), 0);

    EXPECT_EQ(countsOf(run({source})), Counts(1, 1, 0));

    EXPECT_EQ(test_support::permissionsOf(target), 0755);
    EXPECT_EQ(test_support::permissionsOf(mirror(work / "jobs")), static_cast<int>(c.parent));
    EXPECT_EQ(test_support::permissionsOf(mirror(source)), static_cast<int>(c.folder));
    EXPECT_EQ(test_support::permissionsOf(mirror(source) + "PLAN.DWG"), static_cast<int>(c.drawing));
}

INSTANTIATE_TEST_SUITE_P(Modes, BackupRunModes,
                         testing::Values(ModeCase{"Private", 0711, 0700, 0600},
                                         ModeCase{"GroupMayRead", 0750, 0750, 0640}),
                         [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(BackupRun, ReadOnlyEarlierCopyIsKeptAndTheRunGoesOn) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG", "B.DWG"});
    writeFile(mirror(source) + "PLAN.DWG", "earlier plan");
    ASSERT_EQ(chmod((mirror(source) + "PLAN.DWG").c_str(), 0444), 0);
    writeFile(mirror(source) + "B.DWG", "earlier b");

    EXPECT_EQ(countsOf(run({source})), Counts(2, 1, 1));

    EXPECT_EQ(readFile(mirror(source) + "PLAN.DWG"), "earlier plan");
    EXPECT_EQ(readFile(mirror(source) + "B.DWG"), "drawing B.DWG");
    const std::string failure = source + "/PLAN.DWG - Permission denied (copying to " + mirror(source) + "PLAN.DWG)";
    EXPECT_EQ(logEntries(), (std::vector<std::string>{source + "/B.DWG - Backup Successfull", failure}));
    // The observer hears the failure line as the log has it.
    const std::vector<std::string> logged = platform::readLines(engine::logPath(program.path()));
    ASSERT_EQ(observer.failureLines.size(), 1u);
    EXPECT_NE(std::find(logged.begin(), logged.end(), observer.failureLines[0]), logged.end());
    EXPECT_TRUE(observer.failureLines[0].ends_with(" - " + failure));
}

// A folder of the work tree stands for /media: a target missing below it,
// on the work tree's own file system, is a drive that is not plugged in.
TEST_F(BackupRun, ATargetOnAnAbsentDriveIsNotMadeAndNothingIsCopied) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});
    makeFolders(work / "media");
    const std::string absent = work / "media/BACKUP";

    engine::RunSettings settings;
    settings.mediaFolders = {work / "media"};

    const RunCounts result =
        engine::runBackup({absent, {source}, false}, program.path(), observer, platform::flushFileSystem, settings);

    EXPECT_EQ(countsOf(result), Counts(0, 0, 0));
    EXPECT_FALSE(platform::pathExists(absent));
    ASSERT_EQ(observer.runFailures.size(), 1u);
    EXPECT_EQ(observer.runFailures[0].number(), platform::kDeviceUnavailable);
    EXPECT_EQ(observer.runFailures[0].description(), "Device Unavailable");
    EXPECT_EQ(observer.runFailures[0].path(), absent);
    EXPECT_TRUE(observer.progress.empty());
    EXPECT_TRUE(logEntries().empty());
    EXPECT_EQ(engine::loadTargetFolder(program.path()), absent) << "the selection is still saved";
    EXPECT_EQ(engine::loadSourceFolders(program.path()), std::vector<std::string>{source});

    // Anywhere else a missing target is made as before.
    const std::string elsewhere = work / "elsewhere/BACKUP";
    observer.runFailures.clear();
    EXPECT_EQ(countsOf(engine::runBackup({elsewhere, {source}, false}, program.path(), observer,
                                       platform::flushFileSystem, settings)),
              Counts(1, 1, 0));
    EXPECT_TRUE(observer.runFailures.empty());
    EXPECT_EQ(readFile(elsewhere + source + "/PLAN.DWG"), "drawing PLAN.DWG");
}

// Started under a file size limit, the program goes on past the file that
// meets it. Told in a child, so that this test process keeps writing freely;
// the child reports its counts through its exit code.
TEST_F(BackupRun, AWriteLimitFailsTheLargeFileAloneAndKeepsItsEarlierCopy) {
    const std::string large = work / "jobs/large";
    const std::string small = sourceWith("jobs/small", {"SMALL.DWG"});
    writeFile(large + "/BIG.DWG", std::string(256 * 1024, 'x'));
    writeFile(mirror(large) + "BIG.DWG", "earlier big");
    writeFile(mirror(small) + "SMALL.DWG", "earlier small");

    const auto encode = [](std::int64_t processed, std::int64_t backedUp, std::int64_t notBackedUp) {
        return static_cast<int>(processed * 25 + backedUp * 5 + notBackedUp);
    };
    const int code = test_support::runInChild([&] {
        test_support::limitFileSize(64 * 1024);
        platform::prepareProcess();
        const RunCounts result = run({large, small});
        return encode(result.processed, result.backedUp, result.notBackedUp);
    });

    EXPECT_EQ(code, encode(2, 1, 1));
    EXPECT_EQ(readFile(mirror(large) + "BIG.DWG"), "earlier big");
    EXPECT_EQ(readFile(mirror(small) + "SMALL.DWG"), "drawing SMALL.DWG");
    EXPECT_EQ(test_support::temporariesUnder(target), std::vector<std::string>{});
    EXPECT_EQ(logEntries(), (std::vector<std::string>{large + "/BIG.DWG - File too large (writing " + mirror(large) + "BIG.DWG)",
                                                      small + "/SMALL.DWG - Backup Successfull"}));
}

class BackupRunTemporaries : public BackupRun, public testing::WithParamInterface<test_support::Temporaries> {
protected:
    test_support::TemporariesOfKind kind{GetParam()};
};

// What a killed run left goes; what a live run in another program is writing
// into the same folder stays and is committed.
TEST_P(BackupRunTemporaries, TemporaryLeftByAKilledRunIsRemovedAndALiveOneKept) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});
    makeFolders(mirror(source));
    test_support::leaveStaleTemporary(mirror(source) + "KILLED.DWG");
    test_support::leaveStaleTemporary(program / engine::kFolderListFile);
    platform::AtomicFile live(mirror(source) + "OTHER.DWG", platform::AtomicFile::Expected::Replacing);
    live.write("other", 5);
    ASSERT_EQ(test_support::temporariesUnder(target).size(), 2u) << "the killed run's and the live one's";

    EXPECT_EQ(countsOf(run({source})), Counts(1, 1, 0));

    EXPECT_EQ(test_support::temporariesUnder(program.path()), std::vector<std::string>{});
    ASSERT_EQ(test_support::temporariesUnder(target).size(), 1u);
    live.commitReplacing();
    EXPECT_EQ(readFile(mirror(source) + "OTHER.DWG"), "other");
    EXPECT_EQ(test_support::temporariesUnder(target), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, BackupRunTemporaries, test_support::kBothTemporaries,
                         test_support::temporariesName);

TEST_F(BackupRun, FolderWhoseDestinationCannotBeCreatedFailsAloneAndTheNextIsBackedUp) {
    const std::string blocked = sourceWith("blocked/A", {"X.DWG"});
    const std::string open = sourceWith("open/B", {"Y.DWG"});
    writeFile(target + work.path() + "/blocked", "a plain file where a mirror folder must go");

    EXPECT_EQ(countsOf(run({blocked, open})), Counts(2, 1, 1));

    EXPECT_EQ(readFile(mirror(open) + "Y.DWG"), "drawing Y.DWG");
    EXPECT_EQ(logEntries(), (std::vector<std::string>{blocked + "/ - Not a directory (creating " + target + blocked + ")",
                                                      open + "/Y.DWG - Backup Successfull"}));
}

TEST_F(BackupRun, EmptyListRewritesBothSelectionFiles) {
    writeFile(program / engine::kTargetFolderFile, "/earlier\r\n");
    writeFile(program / engine::kFolderListFile, "/earlier/a\r\n/earlier/b\r\n");

    EXPECT_EQ(countsOf(run({})), Counts(0, 0, 0));

    EXPECT_EQ(readFile(program / engine::kTargetFolderFile), target + "\r\n");
    EXPECT_EQ(readFile(program / engine::kFolderListFile), "");
    EXPECT_FALSE(fs::exists(program / engine::kLogFile));
    EXPECT_TRUE(observer.progress.empty());
    EXPECT_TRUE(observer.runFailures.empty());
}

TEST_F(BackupRun, MissingSourceFolderStillGetsItsMirrorAndNoLogLine) {
    const std::string missing = work / "gone/A";

    EXPECT_EQ(countsOf(run({missing})), Counts(0, 0, 0));

    EXPECT_TRUE(fs::is_directory(mirror(missing)));
    EXPECT_FALSE(fs::exists(program / engine::kLogFile));
}

TEST_F(BackupRun, FolderListedTwiceIsCopiedAndLoggedTwice) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});

    EXPECT_EQ(countsOf(run({source, source})), Counts(2, 2, 0));

    const std::string success = source + "/PLAN.DWG - Backup Successfull";
    EXPECT_EQ(logEntries(), (std::vector<std::string>{success, success}));
    EXPECT_EQ(readFile(program / engine::kFolderListFile), source + "\r\n" + source + "\r\n");
}

// The current folder for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) : earlier_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(earlier_); }

private:
    fs::path earlier_;
};

struct EntryCase {
    const char* name;
    std::string entry;
    std::string logged;  // its failure entry in the log
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class BackupRunEntry : public BackupRun, public testing::WithParamInterface<EntryCase> {};

TEST_P(BackupRunEntry, EntryThatCannotBeMirroredIsAFolderFailureNeverTheCurrentFolder) {
    const std::string& entry = GetParam().entry;
    const std::string current = sourceWith("current", {"CURRENT.DWG", "relative/path/RELATIVE.DWG", "x/X.DWG"});
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});

    RunCounts result;
    {
        CurrentFolder inCurrent(current);
        result = run({entry, source});
    }

    EXPECT_EQ(countsOf(result), Counts(2, 1, 1));
    std::vector<std::string> expected{GetParam().logged, source + "/PLAN.DWG - Backup Successfull"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(logEntries(), expected);
    std::vector<std::string> copied;
    for (const auto& e : fs::recursive_directory_iterator(target)) {
        if (e.is_regular_file()) copied.push_back(e.path().string());
    }
    EXPECT_EQ(copied, std::vector<std::string>{mirror(source) + "PLAN.DWG"});
    const std::string savedEntry = engine::holdsLineBreak(entry) ? "" : entry + "\r\n";
    EXPECT_EQ(readFile(program / engine::kFolderListFile), savedEntry + source + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Entries, BackupRunEntry,
                         // An entry without a root is shown as given, not as the root
                         // folder; a line break in a name shows as \n, keeping the line whole.
                         testing::Values(EntryCase{"Blank", "", R"("" - Folder has no root and cannot be mirrored)"},
                                         EntryCase{"Relative", "relative/path",
                                                   R"("relative/path" - Folder has no root and cannot be mirrored)"},
                                         EntryCase{"DotDotPart", "/x/../x",
                                                   "/x/../x/ - Folder name holds a . or .. part and cannot be mirrored"},
                                         EntryCase{"LineBreak", "/x\nsecond",
                                                   R"(/x\nsecond/ - Folder name holds a line break and cannot be saved)"}),
                         [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

struct RunFailureCase {
    const char* name;
    std::function<std::string(const TempDir& program)> programFolder;  // prepares it and returns it
};

void PrintTo(const RunFailureCase& c, std::ostream* os) { *os << c.name; }

class BackupRunFailure : public BackupRun, public testing::WithParamInterface<RunFailureCase> {};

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
                                       makeFolders(program / engine::kLogFile);
                                       return program.path();
                                   }},
                    // Neither the selection files nor the log can be written.
                    RunFailureCase{"ProgramFolderMissing", [](const TempDir& program) { return program / "missing"; }},
                    // The first flush and the first close of a run are the
                    // target-folder file's.
                    RunFailureCase{"SelectionFileFlushFails",
                                   [](const TempDir& program) {
                                       test_support::failNextCall(test_support::HostCall::Fsync, EIO);
                                       return program.path();
                                   }},
                    RunFailureCase{"SelectionFileCloseFails",
                                   [](const TempDir& program) {
                                       test_support::failNextCall(test_support::HostCall::Close, EIO);
                                       return program.path();
                                   }}),
    [](const testing::TestParamInfo<RunFailureCase>& info) { return std::string(info.param.name); });

TEST(CreateFolderChain, CreatesOnlyWhatIsMissing) {
    TempDir work;
    makeFolders(work / ".hidden");
    writeFile(work / "plain", "a plain file bearing a folder's name");

    EXPECT_TRUE(engine::CreateFolderChain(platform::PathStyle::Posix, work / ".hidden/a/b/"));
    EXPECT_FALSE(engine::CreateFolderChain(platform::PathStyle::Posix, work / ".hidden/a/b/")) << "all there now";
    EXPECT_FALSE(engine::CreateFolderChain(platform::PathStyle::Posix, work / "plain"));

    EXPECT_TRUE(fs::is_directory(work / ".hidden/a/b"));
    EXPECT_TRUE(fs::is_regular_file(work / "plain"));
}

TEST(CreateFolderChain, AFolderMadeByAnotherBetweenTheTestAndTheCreationIsTakenAsItIs) {
    TempDir work;
    makeFolders(work / "a");

    test_support::raceNextMkdir();
    EXPECT_NO_THROW(engine::CreateFolderChain(platform::PathStyle::Posix, work / "a/b/c/"));

    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_TRUE(fs::is_directory(work / "a/b/c"));
}

TEST(CreateFolderChain, FolderThatCannotBeCreatedIsAFailure) {
    TempDir work;
    writeFile(work / "plain", "a plain file where a folder must go");

    try {
        engine::CreateFolderChain(platform::PathStyle::Posix, work / "plain/sub/");
        ADD_FAILURE() << "created a folder under a plain file";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.number(), ENOTDIR);
    }
}

}  // namespace
