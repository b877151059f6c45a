#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "engine/selection.h"
#include "platform/process_setup.h"
#include "tests/engine/backup_run_fixture.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/host_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/run_counts.h"

namespace {

namespace fs = std::filesystem;
using backup_run_test::BackupRun;
using backup_run_test::BackupRunFailure;
using backup_run_test::RunFailureCase;
using engine::RunCounts;
using test_support::Counts;
using test_support::countsOf;
using test_support::makeFolders;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

// A run's counts told through a child's exit code (up to 4 of each).
int exitCodeOf(const RunCounts& counts) {
    return static_cast<int>(counts.processed * 25 + counts.backedUp * 5 + counts.notBackedUp);
}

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

// A drive that is not plugged in, and the target on it, stood for in the
// work tree: below a media folder a target missing on the work tree's own
// file system, or at a mount point named in a mount table of the test's own,
// left in place with nothing mounted there.
struct AbsentDriveCase {
    const char* name;
    // Readies the work tree and the settings; returns the target.
    std::function<std::string(const TempDir& work, engine::RunSettings& settings)> unplug;
};

void PrintTo(const AbsentDriveCase& c, std::ostream* os) { *os << c.name; }

class BackupRunOnAbsentDrive : public BackupRun, public testing::WithParamInterface<AbsentDriveCase> {};

TEST_P(BackupRunOnAbsentDrive, ATargetOnAnAbsentDriveIsNotMadeAndNothingIsCopied) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});
    engine::RunSettings settings;
    const std::string absent = GetParam().unplug(work, settings);
    const bool targetThere = platform::pathExists(absent);

    const RunCounts result =
        engine::runBackup({absent, {source}, false}, program.path(), observer, platform::flushFileSystem, settings);

    EXPECT_EQ(countsOf(result), Counts(0, 0, 0));
    EXPECT_EQ(platform::pathExists(absent), targetThere) << "nothing made";
    if (targetThere) {
        EXPECT_TRUE(fs::is_empty(absent));
    }
    ASSERT_EQ(observer.runFailures.size(), 1u);
    EXPECT_TRUE(platform::meansDeviceUnavailable(observer.runFailures[0]));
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

INSTANTIATE_TEST_SUITE_P(
    Drives, BackupRunOnAbsentDrive,
    testing::Values(AbsentDriveCase{"MissingBelowAMediaFolder",
                                    [](const TempDir& work, engine::RunSettings& settings) {
                                        makeFolders(work / "media");
                                        settings.mediaFolders = {work / "media"};
                                        return work / "media/BACKUP";
                                    }},
                    AbsentDriveCase{"AtAnFstabMountPointWithNothingMounted",
                                    [](const TempDir& work, engine::RunSettings& settings) {
                                        makeFolders(work / "disk");
                                        writeFile(work / "fstab",
                                                  "LABEL=BACKUP " + work / "disk" + " ext4 noauto,nofail 0 0\n");
                                        settings.fixedMounts = {work / "fstab", work / "units"};
                                        return work / "disk";
                                    }},
                    AbsentDriveCase{"AtAMountUnitsPointWithNothingMounted",
                                    [](const TempDir& work, engine::RunSettings& settings) {
                                        makeFolders(work / "backup");
                                        writeFile(work / "units/backup.mount",
                                                  "[Mount]\nWhat=LABEL=BACKUP\nWhere=" + work / "backup" +
                                                      "\nType=ext4\n");
                                        settings.fixedMounts = {work / "fstab", work / "units"};
                                        return work / "backup/drawings";
                                    }}),
    [](const testing::TestParamInfo<AbsentDriveCase>& info) { return std::string(info.param.name); });

// Started under a file size limit, the program goes on past the file that
// meets it. Told in a child, so that this test process keeps writing freely;
// the child reports its counts through its exit code.
TEST_F(BackupRun, AWriteLimitFailsTheLargeFileAloneAndKeepsItsEarlierCopy) {
    const std::string large = work / "jobs/large";
    const std::string small = sourceWith("jobs/small", {"SMALL.DWG"});
    writeFile(large + "/BIG.DWG", std::string(256 * 1024, 'x'));
    writeFile(mirror(large) + "BIG.DWG", "earlier big");
    writeFile(mirror(small) + "SMALL.DWG", "earlier small");

    const int code = test_support::runInChild([&] {
        test_support::limitFileSize(64 * 1024);
        platform::prepareProcess();
        return exitCodeOf(run({large, small}));
    });

    EXPECT_EQ(code, exitCodeOf({2, 1, 1}));
    EXPECT_EQ(readFile(mirror(large) + "BIG.DWG"), "earlier big");
    EXPECT_EQ(readFile(mirror(small) + "SMALL.DWG"), "drawing SMALL.DWG");
    EXPECT_EQ(test_support::temporariesUnder(target), std::vector<std::string>{});
    EXPECT_EQ(logEntries(), (std::vector<std::string>{large + "/BIG.DWG - File too large (writing " + mirror(large) + "BIG.DWG)",
                                                      small + "/SMALL.DWG - Backup Successfull"}));
}

// The first flush and the first close of a run are the target-folder file's.
INSTANTIATE_TEST_SUITE_P(HostFaults, BackupRunFailure,
                         testing::Values(RunFailureCase{"SelectionFileFlushFails",
                                                        [](const TempDir& program) {
                                                            test_support::failNextCall(test_support::HostCall::Fsync, EIO);
                                                            return program.path();
                                                        }},
                                         RunFailureCase{"SelectionFileCloseFails",
                                                        [](const TempDir& program) {
                                                            test_support::failNextCall(test_support::HostCall::Close, EIO);
                                                            return program.path();
                                                        }}),
                         backup_run_test::runFailureCaseName);

struct BrokenListingCase {
    const char* name;
    int entriesFirst;  // read before the listing fails: ".", ".." and the drawings among them
    std::vector<std::string> backedUp;
};

void PrintTo(const BrokenListingCase& c, std::ostream* os) { *os << c.name; }

class BackupRunBrokenListing : public BackupRun, public testing::WithParamInterface<BrokenListingCase> {};

// A folder whose listing breaks off, at its first read or after its last
// name, is a folder failure line and a file not backed up, never a folder
// that merely held fewer drawings; the names listed before it are backed up.
TEST_P(BackupRunBrokenListing, IsAFolderFailureLineWhereverItBreaksOff) {
    const BrokenListingCase& c = GetParam();
    const std::string jobs = sourceWith("jobs", {"A.DWG", "B.DWG", "C.DWG"});
    test_support::failListingOf(jobs + "/", c.entriesFirst, EIO);

    const RunCounts counts = run({jobs});

    std::vector<std::string> expected;
    for (const std::string& name : c.backedUp) expected.push_back(jobs + "/" + name + " - Backup Successfull");
    expected.push_back(jobs + "/ - Input/output error");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(logEntries(), expected);
    const auto files = static_cast<std::int64_t>(c.backedUp.size());
    EXPECT_EQ(countsOf(counts), (Counts{files + 1, files, 1}));
}

INSTANTIATE_TEST_SUITE_P(HostFaults, BackupRunBrokenListing,
                         testing::Values(BrokenListingCase{"AtTheFirstRead", 0, {}},
                                         BrokenListingCase{"AfterTheLastName", 5, {"A.DWG", "B.DWG", "C.DWG"}}),
                         [](const testing::TestParamInfo<BrokenListingCase>& info) { return std::string(info.param.name); });

TEST(CreateFolderChain, AFolderMadeByAnotherBetweenTheTestAndTheCreationIsTakenAsItIs) {
    TempDir work;
    makeFolders(work / "a");

    test_support::raceNextMkdir();
    EXPECT_NO_THROW(engine::CreateFolderChain(platform::PathStyle::Posix, work / "a/b/c/"));

    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_TRUE(fs::is_directory(work / "a/b/c"));
}

// The target is the user's choice, reached through whatever link it is;
// from the first folder below it on, no link is followed. A doubled or
// trailing separator in the entry names no folder of its own.
TEST(CreateFolderChain, TheTargetIsReachedThroughALinkAndNoFolderBelowItIs) {
    TempDir work;
    const std::string source = work / "jobs//2001/";
    makeFolders(work / "jobs/2001");
    makeFolders(work / "real");
    ASSERT_EQ(symlink((work / "real").c_str(), (work / "target").c_str()), 0);
    const platform::PathStyle style = platform::PathStyle::Posix;

    EXPECT_TRUE(engine::CreateFolderChain(style, platform::destinationFolder(style, work / "target", source), source).created);
    EXPECT_TRUE(fs::is_directory(work / "real" + work.path() + "/jobs/2001"));

    const std::string firstBelow = work / "linked" + work.path().substr(0, work.path().find('/', 1));
    makeFolders(work / "linked");
    ASSERT_EQ(symlink((work / "real").c_str(), firstBelow.c_str()), 0);
    try {
        engine::CreateFolderChain(style, platform::destinationFolder(style, work / "linked", source), source);
        ADD_FAILURE() << "made the mirror through a link below the target";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.description(), "Is a symbolic link");
        EXPECT_EQ(failure.path(), firstBelow);
    }
}

// A target that other users share: the target and, deeper in its chain,
// the mirror of the work folder are folders anyone may write, as /tmp is,
// so another user can put what they like in the way of a source's mirror.
class SharedTarget : public BackupRun {
protected:
    void SetUp() override {
        if (!test_support::canActAsOtherUsers()) GTEST_SKIP() << "only root can act as other users";
        makeFolders(sharedMirror);
        for (const std::string& shared : {target, sharedMirror}) ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    }

    // The mirror of `source` as the failure of its creation names it.
    std::string mirrorFolder(const std::string& source) const {
        const std::string folder = mirror(source);
        return folder.substr(0, folder.size() - 1);
    }

    const std::string sharedMirror = target + work.path();
};

struct PlantCase {
    const char* name;
    // What the other user puts where the mirror of a source is to go; the
    // folder elsewhere they may lead it to is theirs.
    std::function<int(const std::string& mirror, const std::string& theirs)> plant;
    const char* refusal;
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

class SharedTargetPlant : public SharedTarget, public testing::WithParamInterface<PlantCase> {};

// The folder whose mirror another user has taken fails with a line that
// says why, and nothing of it reaches what they can read or change; the
// other folders are backed up.
TEST_P(SharedTargetPlant, AMirrorAnotherUserPutInTheWayFailsAloneAndNothingIsWrittenToIt) {
    const PlantCase& c = GetParam();
    const std::string taken = sourceWith("taken", {"A.DWG"});
    const std::string free = sourceWith("free", {"B.DWG"});
    const std::string theirs = work / "theirs";
    makeFolders(theirs);
    test_support::giveTo(theirs, test_support::kOtherUser);
    ASSERT_EQ(test_support::runAs(test_support::kOtherUser, [&] { return c.plant(mirrorFolder(taken), theirs); }), 0);

    EXPECT_EQ(countsOf(run({taken, free})), Counts(2, 1, 1));

    EXPECT_EQ(logEntries(), (std::vector<std::string>{
                                backup_run_test::in(free, "B.DWG") + " - Backup Successfull",
                                backup_run_test::in(taken, "") + " - " + c.refusal + " (creating " + mirrorFolder(taken) + ")"}));
    EXPECT_TRUE(fs::is_empty(theirs));
    EXPECT_EQ(readFile(mirror(free) + "B.DWG"), "drawing B.DWG");
}

INSTANTIATE_TEST_SUITE_P(
    Plants, SharedTargetPlant,
    testing::Values(PlantCase{"TheirOwnFolder",
                              [](const std::string& mirror, const std::string&) { return mkdir(mirror.c_str(), 0777); },
                              "Owned by another user, in a folder others can write"},
                    PlantCase{"LinkToTheirFolder",
                              [](const std::string& mirror, const std::string& theirs) {
                                  return symlink(theirs.c_str(), mirror.c_str());
                              },
                              "Is a symbolic link"}),
    [](const testing::TestParamInfo<PlantCase>& info) { return std::string(info.param.name); });

// The run, as a user who is not root, finds in a mirror folder it shares
// the temporaries another user's killed writers left: one closed to it,
// and one it may write but, the folder being sticky, not remove. They stay;
// the folder is backed up all the same.
TEST_F(SharedTarget, AnotherUsersTemporaryThatCannotBeRemovedIsLeftAndTheFolderBackedUp) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});
    makeFolders(mirror(source));
    ASSERT_EQ(chmod(mirror(source).c_str(), 01777), 0);
    for (const mode_t mask : {077, 0}) {
        ASSERT_TRUE(test_support::leaveStaleTemporaryOf(test_support::kOtherUser, mirror(source) + "PLAN.DWG", mask));
    }
    const std::vector<std::string> left = test_support::temporariesUnder(target);
    ASSERT_EQ(left.size(), 2u);
    test_support::giveTo(program.path(), test_support::kSecondUser);

    EXPECT_EQ(test_support::runAs(test_support::kSecondUser, [&] { return exitCodeOf(run({source})); }),
              exitCodeOf({1, 1, 0}));

    EXPECT_EQ(readFile(mirror(source) + "PLAN.DWG"), "drawing PLAN.DWG");
    EXPECT_EQ(test_support::temporariesUnder(target), left);
    EXPECT_EQ(logEntries(), std::vector<std::string>{backup_run_test::in(source, "PLAN.DWG") + " - Backup Successfull"});
}

// Where the folder that holds a mirror lets others rename what is in it (no
// sticky bit), the mirror the run has checked may be swapped before the
// copies go there. The copies go only into a folder checked as the first
// was: another user's link fails them, and none lands in their folder; a
// folder of the user's own made anew under the name (as a FUSE drive may
// show the same folder under a new number) takes them. Once a part of the
// folder's files has reached its mirror, they go there, whatever the name
// leads to meanwhile.
struct SwapCase {
    const char* name;
    std::function<int(const std::string& mirror, const std::string& theirs)> swap;  // as the user given
    uid_t user;
    bool beforeTheCopies;  // else before the open of the first source, once the part has its mirror
    bool backedUp;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class SharedTargetSwap : public SharedTarget, public testing::WithParamInterface<SwapCase> {};

TEST_P(SharedTargetSwap, AMirrorSwappedAfterItsCheckTakesCopiesOnlyWhenCheckedAgain) {
    const SwapCase& c = GetParam();
    const std::string source = sourceWith("jobs", {"A.DWG", "B.DWG"});
    makeFolders(mirror(source));
    ASSERT_EQ(chmod(sharedMirror.c_str(), 0777), 0);
    const std::string theirs = work / "theirs";
    makeFolders(theirs);
    test_support::giveTo(theirs, test_support::kSecondUser);
    bool swapped = false;
    test_support::runBeforeNextOpenOf(c.beforeTheCopies ? mirror(source) : source + "/A.DWG", [&] {
        const std::string folder = mirrorFolder(source);
        swapped = test_support::runAs(c.user, [&] {
                      return rename(folder.c_str(), (folder + ".moved").c_str()) == 0 ? c.swap(folder, theirs) : 1;
                  }) == 0;
    });

    const Counts counts = countsOf(run({source}));

    EXPECT_TRUE(swapped);
    EXPECT_TRUE(fs::is_empty(theirs));
    if (c.backedUp) {
        EXPECT_EQ(counts, Counts(2, 2, 0));
        const std::string landed = c.beforeTheCopies ? mirror(source) : mirrorFolder(source) + ".moved/";
        EXPECT_EQ(readFile(landed + "A.DWG"), "drawing A.DWG");
        EXPECT_EQ(readFile(landed + "B.DWG"), "drawing B.DWG");
        return;
    }
    EXPECT_EQ(counts, Counts(2, 0, 2));
    const std::string refusal = " - Is a symbolic link (creating " + mirrorFolder(source) + ")";
    EXPECT_EQ(logEntries(), (std::vector<std::string>{backup_run_test::in(source, "A.DWG") + refusal,
                                                      backup_run_test::in(source, "B.DWG") + refusal}));
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SharedTargetSwap,
    testing::Values(SwapCase{"AnotherUsersLinkToTheirFolder",
                             [](const std::string& mirror, const std::string& theirs) {
                                 return symlink(theirs.c_str(), mirror.c_str());
                             },
                             test_support::kSecondUser, true, false},
                    SwapCase{"AFolderOfTheUsersOwnMadeAnew",
                             [](const std::string& mirror, const std::string&) { return mkdir(mirror.c_str(), 0755); },
                             0, true, true},
                    SwapCase{"AnotherUsersLinkOnceThePartHasItsMirror",
                             [](const std::string& mirror, const std::string& theirs) {
                                 return symlink(theirs.c_str(), mirror.c_str());
                             },
                             test_support::kSecondUser, false, true}),
    [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// Where no one else may write, the owner of a folder is never judged: the
// user's own drive may show every folder as another's (a share's or a FAT
// drive's mapping of owners).
TEST_F(BackupRun, AChainOwnedByAnotherUserWhereOthersMayNotWriteIsTaken) {
    if (!test_support::canActAsOtherUsers()) GTEST_SKIP() << "only root can give folders to another user";
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});
    makeFolders(mirror(source));
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        test_support::giveTo(entry.path().string(), test_support::kOtherUser);
    }
    ASSERT_EQ(test_support::permissionsOf(target), 0755);

    EXPECT_EQ(countsOf(run({source})), Counts(1, 1, 0));

    EXPECT_EQ(readFile(mirror(source) + "PLAN.DWG"), "drawing PLAN.DWG");
}

}  // namespace
