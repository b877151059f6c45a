// Backups onto the drives users carry: exFAT, FAT32 and NTFS, each mounted
// as its FUSE driver mounts a stick, and network shares (SSH and SMB). A machine that cannot mount one skips
// these tests and says why.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "engine/earlier_versions.h"
#include "engine/selection.h"
#include "platform/atomic_file.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"
#include "platform/served_file_system.h"
#include "tests/reliability/mounted_drive.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/child.h"
#include "tests/support/log_entries.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_dir.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::writeFile;

struct DriveCase {
    DriveKind kind;
    // How the driver treats names (ntfs-3g keeps case and takes every
    // character but "/", as POSIX names do).
    bool ignoresCase;
    bool refusesWindowsNames;
    // Whether it takes names of letters beyond ASCII (fusefat refuses them).
    bool takesEveryLetter;
    // Whether the program folder, with its log, can live on the drive:
    // fusefat cannot write past the end of a file it has closed once, so
    // no log there can grow (the kernel's own FAT driver can); smbnetfs
    // opens no file for appending (and drops its connection to the server
    // at the attempt).
    bool holdsTheLog;
    // smbnetfs replaces a file by removing the old one, then renaming the
    // new one to its name: a kill between the two leaves the name empty, or
    // listed by the client with nothing behind it (the next run puts the
    // copy back). Every file that can be read there is whole.
    bool replacesByRemoval = false;
    // Whether a server or a program of the driver's own answers its calls,
    // with no device of this machine under it: a run copies more files at
    // once there. So are fusefat and ntfs-3g as mounted here, on an image
    // file; exfat-fuse here, and every driver on a stick, mounts a device.
    bool served = false;
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << driveKindName(c.kind); }

class OnADrive : public testing::TestWithParam<DriveCase> {
protected:
    void SetUp() override {
        if (drive.whyNot()) GTEST_SKIP() << *drive.whyNot();
        program = GetParam().holdsTheLog ? drive.root() + "/program" : work / "program";
        target = drive.root() + "/backup";
        test_support::makeFolders(program);
    }

    engine::RunCounts run(const std::vector<std::string>& folders, bool allFileTypes = false) {
        observer = {};
        return engine::runBackup({target, folders, allFileTypes}, program, observer, platform::flushFileSystem);
    }

    std::string mirror(const std::string& source) const {
        return platform::destinationFolder(platform::hostStyle(), target, source);
    }

    // Drawings of their own content and time under `folder`, by name.
    void writeDrawings(const std::string& folder, const std::map<std::string, std::size_t>& sizes, std::uint32_t seed,
                       long time) {
        for (const auto& [name, size] : sizes) {
            writeFile(folder + "/" + name, pseudoRandomContent(size, seed++));
            test_support::setModificationTime(folder + "/" + name, time);
        }
    }

    // Every copy equals its source, with its time within the 2 s that FAT
    // keeps.
    void expectBackedUpWhole(const std::string& source) const {
        for (const auto& entry : fs::directory_iterator(source)) {
            const std::string name = entry.path().filename().string();
            const std::string copy = mirror(source) + name;
            SCOPED_TRACE(copy);
            EXPECT_EQ(readFile(copy), readFile(entry.path().string()));
            struct stat from {}, to {};
            ASSERT_EQ(stat(entry.path().c_str(), &from), 0);
            ASSERT_EQ(stat(copy.c_str(), &to), 0);
            EXPECT_LE(std::abs(static_cast<long>(from.st_mtime - to.st_mtime)), 2);
        }
    }

    std::vector<std::string> temporariesOnTheDrive() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
            if (platform::isTemporaryName(entry.path().filename().string())) found.push_back(entry.path().string());
        }
        return found;
    }

    MountedDrive drive{GetParam().kind};
    test_support::TempDir work;
    std::string program;
    std::string target;
    test_support::RecordingObserver observer;
};

// Into an empty drive, then again once every source has changed: the
// selection files and the log live on the drive too.
TEST_P(OnADrive, IsToldServedWhereAServerAnswersForIt) {
    EXPECT_EQ(platform::isServedFileSystem(target), GetParam().served) << "its folder, not yet made";
    test_support::makeFolders(target);
    EXPECT_EQ(platform::isServedFileSystem(target), GetParam().served);
    EXPECT_EQ(engine::runWorkers({}, target), engine::defaultWorkerCount(GetParam().served));
}

TEST_P(OnADrive, TwoRunsBackEveryDrawingUpWhole) {
    const std::string jobs = work / "jobs/2001";
    const std::string site = work / "site";
    const std::map<std::string, std::size_t> sizes{{"EMPTY.DWG", 0}, {"PLAN.DWG", 70000}, {"Part.dwg", 1 << 20}};
    writeDrawings(jobs, sizes, 1, 1000000000);
    writeDrawings(site, {{"SITE.DWG", 4096}}, 9, 1000000000);

    for (const std::uint32_t round : {1u, 2u}) {
        SCOPED_TRACE("run " + std::to_string(round));
        if (round == 2) {
            writeDrawings(jobs, {{"EMPTY.DWG", 10}, {"PLAN.DWG", 3000}, {"Part.dwg", 200000}}, 20, 1100000001);
            writeDrawings(site, {{"SITE.DWG", 8192}}, 30, 1100000001);
        }
        const engine::RunCounts counts = run({jobs, site});
        EXPECT_EQ(counts.processed, 4);
        EXPECT_EQ(counts.backedUp, 4);
        EXPECT_EQ(counts.notBackedUp, 0);
        EXPECT_EQ(observer.failureLines, std::vector<std::string>{});
        for (const platform::Failure& failure : observer.runFailures) ADD_FAILURE() << failure.message();
        expectBackedUpWhole(jobs);
        expectBackedUpWhole(site);
        EXPECT_EQ(temporariesOnTheDrive(), std::vector<std::string>{});
    }
    EXPECT_EQ(engine::loadTargetFolder(program), target);
    EXPECT_EQ(engine::loadSourceFolders(program), (std::vector<std::string>{jobs, site}));
    EXPECT_EQ(test_support::logEntries(engine::logPath(program)).size(), 8u);
}

// PLAN.DWG and plan.dwg are one name on a drive that ignores case: the
// first keeps it, the second is a failure line that says why.
TEST_P(OnADrive, TwoNamesThatAreOneThereAreReportedNotLost) {
    const std::string jobs = work / "jobs";
    writeFile(jobs + "/PLAN.DWG", "upper");
    writeFile(jobs + "/plan.dwg", "lower");
    for (int round = 0; round < 2; ++round) {
        const engine::RunCounts counts = run({jobs});
        EXPECT_EQ(counts.processed, 2);
        if (!GetParam().ignoresCase) {
            EXPECT_EQ(counts.backedUp, 2);
            EXPECT_EQ(readFile(mirror(jobs) + "plan.dwg"), "lower");
            continue;
        }
        EXPECT_EQ(counts.backedUp, 1);
        EXPECT_EQ(counts.notBackedUp, 1);
        ASSERT_EQ(observer.failureLines.size(), 1u);
        const std::string& line = observer.failureLines[0];
        // The listing's order is the file system's: either may come first.
        const bool upperFirst = line.find(jobs + "/plan.dwg - ") != std::string::npos;
        EXPECT_NE(line.find("one name with " + jobs + (upperFirst ? "/PLAN.DWG" : "/plan.dwg")), std::string::npos)
            << line;
        EXPECT_NE(line.find("ignore case"), std::string::npos) << line;
        EXPECT_EQ(readFile(mirror(jobs) + "PLAN.DWG"), upperFirst ? "upper" : "lower");
    }
    EXPECT_EQ(temporariesOnTheDrive(), std::vector<std::string>{});
}

// Names that are one by the drive's own rule: every letter's case ignored
// where the drive ignores case, trailing dots kept (all these drives keep
// them), each name compared with every earlier one. Each name is either
// backed up whole under its name or a failure line that says why; none is
// lost under another's line.
TEST_P(OnADrive, NamesThatAreOneByTheDrivesRuleAreReportedNotLost) {
    struct Row {
        std::vector<std::string> names;
        // How many of them the drive holds apart, where it ignores case.
        std::size_t apartIgnoringCase;
        bool everyLetter;
    };
    const std::vector<Row> rows = {
        {{"\xc3\x89.dwg", "\xc3\xa9.dwg"}, 1, true},  // É and é
        {{"plan.", "PLAN", "plan"}, 2, false},
        {{"Site. ", "site.", "SITE"}, 3, false},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (row.everyLetter && !GetParam().takesEveryLetter) continue;
        const std::string jobs = work / ("jobs" + std::to_string(r));
        for (const std::string& name : row.names) writeFile(jobs + "/" + name, "drawing " + name);
        const std::size_t apart = GetParam().ignoresCase ? row.apartIgnoringCase : row.names.size();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(row.names[0] + ", run " + std::to_string(round + 1));
            const engine::RunCounts counts = run({jobs}, true);
            EXPECT_EQ(counts.processed, static_cast<std::int64_t>(row.names.size()));
            EXPECT_EQ(counts.backedUp, static_cast<std::int64_t>(apart));
            ASSERT_EQ(observer.failureLines.size(), row.names.size() - apart);
            for (const std::string& line : observer.failureLines) {
                EXPECT_NE(line.find("under one name with " + jobs + "/"), std::string::npos) << line;
            }
            for (const std::string& name : row.names) {
                const bool failed = std::any_of(observer.failureLines.begin(), observer.failureLines.end(),
                                                [&](const std::string& line) {
                                                    return line.find(jobs + "/" + name + " - ") != std::string::npos;
                                                });
                if (!failed) {
                    EXPECT_EQ(readFile(mirror(jobs) + name), "drawing " + name) << name;
                }
            }
        }
    }
    EXPECT_EQ(temporariesOnTheDrive(), std::vector<std::string>{});
}

// Two source folders whose mirrors are one folder on the drive: the later
// one's files are failure lines, and the earlier one's backup is its own.
TEST_P(OnADrive, TwoFoldersThatAreOneThereAreReportedNotMixed) {
    const std::string upper = work / "s/JOBS";
    const std::string mixed = work / "s/Jobs";
    writeFile(upper + "/A.DWG", "upper a");
    writeFile(upper + "/B.DWG", "upper b");
    writeFile(mixed + "/A.DWG", "mixed a");
    const engine::RunCounts counts = run({upper, mixed});
    EXPECT_EQ(counts.processed, 3);
    if (!GetParam().ignoresCase) {
        EXPECT_EQ(counts.backedUp, 3);
        EXPECT_EQ(readFile(mirror(mixed) + "A.DWG"), "mixed a");
        return;
    }
    EXPECT_EQ(counts.backedUp, 2);
    ASSERT_EQ(observer.failureLines.size(), 1u);
    EXPECT_NE(observer.failureLines[0].find(mixed + "/A.DWG - Not copied: the target's file system holds it under one "
                                            "name with " + upper + "/ (its file names ignore case)"),
              std::string::npos)
        << observer.failureLines[0];
    EXPECT_EQ(readFile(mirror(upper) + "A.DWG"), "upper a");
    EXPECT_EQ(readFile(mirror(upper) + "B.DWG"), "upper b");
}

TEST_P(OnADrive, NamesTheDriveRefusesAreFailureLinesThatSaySo) {
    if (GetParam().kind == DriveKind::SmbShare) {
        // Failure lines all the same, but not the ones this test reads.
        GTEST_SKIP() << "smbnetfs answers a name the server refuses with an I/O error, and drops its connection";
    }
    const std::string jobs = work / "jobs";
    writeFile(jobs + "/a:b.dwg", "colon");
    writeFile(jobs + "/why?.dwg", "question");
    writeFile(jobs + "/PLAN.DWG", "plan");
    const std::string oddFolder = work / "site|2";
    writeFile(oddFolder + "/SITE.DWG", "site");
    const engine::RunCounts counts = run({jobs, oddFolder});
    if (!GetParam().refusesWindowsNames) {
        EXPECT_EQ(counts.processed, 4);
        EXPECT_EQ(counts.backedUp, 4);
        return;
    }
    // The folder that cannot be made is one line, counted as a file not
    // backed up.
    EXPECT_EQ(counts.processed, 4);
    EXPECT_EQ(counts.backedUp, 1);
    EXPECT_EQ(readFile(mirror(jobs) + "PLAN.DWG"), "plan");
    std::vector<std::string> lines = observer.failureLines;
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(19) < b.substr(19);  // past the time stamp
    });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("site|2/ - Name not accepted by the target's file system: it holds '|' (creating "),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[0].find("a:b.dwg - Name not accepted by the target's file system: it holds ':'"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("why?.dwg - Name not accepted by the target's file system: it holds '?'"),
              std::string::npos)
        << lines[1];
    EXPECT_EQ(temporariesOnTheDrive(), std::vector<std::string>{});
}

// Killed at any moment over earlier backups, a run on the drive leaves each
// backup old or new, and the next run finishes the job and leaves no
// temporary behind.
TEST_P(OnADrive, AKilledRunLeavesEveryBackupOldOrNew) {
    const std::string jobs = work / "jobs";
    std::map<std::string, std::size_t> sizes;
    for (int i = 0; i < 30; ++i) sizes[test_support::numberedName("D", i, ".DWG")] = 20000 + 5000 * i;
    writeDrawings(jobs, sizes, 100, 1000000000);
    ASSERT_EQ(run({jobs}).backedUp, 30);
    std::map<std::string, std::string> old;
    for (const auto& [name, size] : sizes) old[name] = readFile(mirror(jobs) + name);

    std::mt19937 random(7);
    for (int kill = 0; kill < 6; ++kill) {
        writeDrawings(jobs, sizes, 1000 + 100 * kill, 1000000100 + kill);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            test_support::RecordingObserver quiet;
            engine::runBackup({target, {jobs}, false}, program, quiet, platform::flushFileSystem);
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 150)(random)));
        ::kill(pid, SIGKILL);
        test_support::exitCodeOf(pid);
        ASSERT_TRUE(drive.answers());
        for (const auto& [name, size] : sizes) {
            if (GetParam().replacesByRemoval && !std::ifstream(mirror(jobs) + name).good()) continue;
            const std::string now = readFile(mirror(jobs) + name);
            const std::string source = readFile(jobs + "/" + name);
            EXPECT_TRUE(now == old[name] || now == source) << "kill " << kill << ": damaged copy " << name;
            old[name] = now == source ? source : old[name];
        }
    }
    const engine::RunCounts counts = run({jobs});
    EXPECT_EQ(counts.backedUp, 30) << testing::PrintToString(observer.failureLines);
    expectBackedUpWhole(jobs);
    EXPECT_EQ(temporariesOnTheDrive(), std::vector<std::string>{});
}

// Killed at any moment while it keeps earlier versions, a run leaves each
// backup old or new and each version whole or absent, on drives with links
// and without; a backup it replaced is kept among the versions.
TEST_P(OnADrive, AKilledRunThatKeepsVersionsLeavesEveryBackupOldOrNewAndEveryVersionWhole) {
    const std::string jobs = work / "jobs";
    std::map<std::string, std::size_t> sizes;
    for (int i = 0; i < 20; ++i) sizes[test_support::numberedName("D", i, ".DWG")] = 20000 + 5000 * i;
    writeDrawings(jobs, sizes, 100, 1000000000);
    ASSERT_EQ(run({jobs}).backedUp, 20);
    engine::RunSettings settings;
    settings.keepVersions = 3;
    const std::string versions = engine::earlierVersionsFolder(platform::hostStyle(), target, jobs);
    // Every content each backup has had.
    std::map<std::string, std::set<std::string>> held;
    std::map<std::string, std::string> old;
    for (const auto& [name, size] : sizes) held[name].insert(old[name] = readFile(mirror(jobs) + name));

    std::mt19937 random(11);
    for (int kill = 0; kill < 6; ++kill) {
        writeDrawings(jobs, sizes, 1000 + 100 * kill, 1000000100 + 10 * kill);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            test_support::RecordingObserver quiet;
            engine::runBackup({target, {jobs}, false}, program, quiet, platform::flushFileSystem, settings);
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 200)(random)));
        ::kill(pid, SIGKILL);
        test_support::exitCodeOf(pid);
        ASSERT_TRUE(drive.answers());
        for (const auto& [name, size] : sizes) {
            const std::string now = readFile(mirror(jobs) + name);
            const std::string source = readFile(jobs + "/" + name);
            EXPECT_TRUE(now == old[name] || now == source) << "kill " << kill << ": damaged copy " << name;
            bool oldKept = false;
            for (const std::string& version : engine::earlierVersionsIn(versions, name)) {
                const std::string bytes = readFile(version);
                EXPECT_TRUE(held[name].count(bytes)) << "kill " << kill << ": damaged version " << version;
                oldKept = oldKept || bytes == old[name];
            }
            if (now == source) {
                EXPECT_TRUE(oldKept) << "kill " << kill << ": replaced without a version: " << name;
                old[name] = source;
                held[name].insert(source);
            }
        }
    }
    const engine::RunCounts counts =
        engine::runBackup({target, {jobs}, false}, program, observer, platform::flushFileSystem, settings);
    if (GetParam().kind == DriveKind::Fat32) {
        // fusefat answers a read at an offset of a file on the drive with
        // EPERM, which fails a version copied from it: the backup then
        // stays as it was, and its line says why.
        EXPECT_EQ(counts.backedUp + observer.failureLines.size(), 20u);
        for (const std::string& line : observer.failureLines) {
            EXPECT_NE(line.find("(keeping an earlier version as "), std::string::npos) << line;
        }
    } else {
        EXPECT_EQ(counts.backedUp, 20) << testing::PrintToString(observer.failureLines);
        expectBackedUpWhole(jobs);
    }
    for (const auto& [name, size] : sizes) EXPECT_LE(engine::earlierVersionsIn(versions, name).size(), 3u) << name;
    EXPECT_EQ(temporariesOnTheDrive(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Drives, OnADrive,
                         testing::Values(DriveCase{DriveKind::ExFat, true, true, true, true},
                                         DriveCase{DriveKind::Fat32, true, true, false, false, false, true},
                                         DriveCase{DriveKind::Ntfs, false, false, true, true, false, true},
                                         DriveCase{DriveKind::NetworkShare, false, false, true, true, false, true},
                                         DriveCase{DriveKind::SmbShare, true, true, true, false, true, true}),
                         [](const testing::TestParamInfo<DriveCase>& info) {
                             return std::string(driveKindName(info.param.kind));
                         });

}  // namespace
}  // namespace reliability
