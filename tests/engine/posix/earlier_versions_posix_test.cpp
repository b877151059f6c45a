/*
 * Checks how copies that a backup run replaces are kept under names carrying their time. The first
 * tests call the naming and the lookup directly. The BackupRun tests go through whole runs: a
 * source drawing is written, backed up, changed and backed up again, then the mirror, the versions
 * folder and the log are read back. The last test calls the pruning by itself with files laid out
 * by hand. A version's name comes from the modification time of the copy it holds, so tests that
 * expect exact names set that time after writing the file and before the run or the call.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/backup_run.h"
#include "engine/earlier_versions.h"
#include "engine/program_settings.h"
#include "platform/file_ops.h"
#include "tests/engine/backup_run_fixture.h"
#include "tests/support/log_entries.h"
#include "tests/support/run_counts.h"
#include "tests/support/temp_dir.h"

namespace {

using backup_run_test::BackupRun;
using backup_run_test::in;
using backup_run_test::namesIn;
using test_support::Counts;
using test_support::countsOf;
using test_support::readFile;
using test_support::writeFile;

// Uses the machine's own time zone, so expected names are built through this function rather than
// spelled out: the same second gives another name in another zone.
std::tm localTime(long seconds) {
    const std::time_t time = seconds;
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

// One fixed moment for all names, so that versions made here differ by file name alone.
std::string earlierName(const std::string& name) {
    return engine::earlierVersionName(name, localTime(1'000'000'000));
}

struct NameCase {
    const char* name;
    const char* version;
};

TEST(EarlierVersionName, PutsTheTimeBeforeTheExtensionInAFormFatTakes) {
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 127 and 0 stand for January 2027.
    when.tm_year = 2027 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 9;
    // The time goes before the last dot: plan.v2.dwg is split into plan.v2 and .dwg. With no dot,
    // or with the leading dot as the sole one, there is no extension and the time goes at the end.
    for (const NameCase& c : {
             NameCase{"PLAN.DWG", "PLAN (2027-01-02 14.05.09).DWG"},
             NameCase{"plan.v2.dwg", "plan.v2 (2027-01-02 14.05.09).dwg"},
             NameCase{"README", "README (2027-01-02 14.05.09)"},
             NameCase{".dwg", ".dwg (2027-01-02 14.05.09)"},
         }) {
        EXPECT_EQ(engine::earlierVersionName(c.name, when), c.version);
    }
    // The third argument tells apart versions of the same second: 3 is put as -3 after the
    // seconds, inside the parentheses.
    EXPECT_EQ(engine::earlierVersionName("PLAN.DWG", when, 3), "PLAN (2027-01-02 14.05.09-3).DWG");
    // Nothing FAT or exFAT refuses in a name.
    EXPECT_EQ(engine::earlierVersionName("P", when).find_first_of(":*?\"<>|\\/"), std::string::npos);
}

// Each name finds its own versions and no other's, whatever dots,
// parentheses or blanks it holds.
TEST(EarlierVersionsIn, FindsTheVersionsOfEachNameAlone) {
    test_support::TempDir work;
    const std::string folder = work.path() + "/";
    // The names are chosen to be confused with one another: README and README.dwg share a stem,
    // versions of both plan files begin with "plan (", and the last name itself looks like a
    // version of x.
    const std::vector<std::string> names = {"README", "README.dwg", "plan (old).dwg", "plan.dwg", "a.b.dwg",
                                            "x (2001-01-01 00.00.00)"};
    // All versions are in the folder before the first lookup, so each lookup has five wrong files
    // it could pick up.
    for (const std::string& name : names) writeFile(folder + earlierName(name), name);
    for (const std::string& name : names) {
        EXPECT_EQ(engine::earlierVersionsIn(folder, name), std::vector<std::string>{folder + earlierName(name)})
            << name;
    }
}

// The four runs that follow a first one each replace the backup with other
// bytes: with three to keep, the last three replaced copies are there, each
// with its bytes and time, and the oldest is gone.
TEST_F(BackupRun, KeepsTheLastVersionsOfAChangedDrawingBesideAnUnchangedMirror) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});
    const std::string plan = in(source, "PLAN.DWG");
    engine::RunSettings settings;
    settings.keepVersions = 3;
    const long firstTime = 1'000'000'000;
    // Run 0 makes the first backup and runs 1 to 4 replace states 0 to 3. With three kept, states
    // 1 to 3 remain and state 0 is dropped.
    for (int i = 0; i < 5; ++i) {
        writeFile(plan, "drawing, state " + std::to_string(i));
        // Writing sets the time to now, so this must come after it. The hour between states gives
        // each version a name of its own.
        test_support::setModificationTime(plan, firstTime + 3600 * i);
        ASSERT_EQ(countsOf(engine::runBackup({target, {source}, false}, program.path(), observer,
                                             platform::flushFileSystem, settings)),
                  Counts(1, 1, 0));
    }
    EXPECT_EQ(readFile(mirror(source) + "PLAN.DWG"), "drawing, state 4");
    EXPECT_EQ(namesIn(mirror(source)), std::vector<std::string>{"PLAN.DWG"});
    const std::string versions = engine::earlierVersionsFolder(platform::hostStyle(), target, source);
    // The source is an absolute path, so its own leading slash joins it to the folder's name.
    EXPECT_EQ(versions, in(target, "Earlier versions") + source + "/");
    const std::vector<std::string> kept = engine::earlierVersionsOfSource(platform::hostStyle(), target, plan);
    ASSERT_EQ(kept.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // For i = 0 this is firstTime + 10800, the time of state 3; for i = 2 it is firstTime +
        // 3600, the time of state 1.
        const long time = firstTime + 3600 * (3 - i);  // newest first
        EXPECT_EQ(kept[i], versions + engine::earlierVersionName("PLAN.DWG", localTime(time)));
        EXPECT_EQ(readFile(kept[i]), "drawing, state " + std::to_string(3 - i));
        EXPECT_EQ(test_support::modificationTime(kept[i]), time);
    }
    // Counts whatever lies in the folder, so a leftover that the lookup does not list would show
    // here.
    EXPECT_EQ(namesIn(versions).size(), 3u);
}

struct NoVersionCase {
    const char* what;
    // Without a value the settings file decides; a value, 0 included, goes before the file.
    std::optional<unsigned> keep;
    const char* settingsFile;
    bool changed;
};

// A backup replaced by equal bytes is not replaced at all; keeping none,
// asked or by default, is what a run always did.
TEST_F(BackupRun, MakesNoVersionOfAnEqualBackupNorWhereNoneAreKept) {
    for (const NoVersionCase& c : {
             NoVersionCase{"equal bytes", 3, "", false},
             NoVersionCase{"no settings", std::nullopt, "", true},
             NoVersionCase{"--keep-versions 0 over keep-versions=2", 0, "keep-versions=2\n", true},
             NoVersionCase{"keep-versions=0", std::nullopt, "keep-versions = 0\n", true},
         }) {
        SCOPED_TRACE(c.what);
        // The cases share one target, and a mirror left by the case before would make the first
        // run a replacement.
        test_support::removeAll(target);
        const std::string source = sourceWith("jobs", {"PLAN.DWG"});
        // Written even when the text is empty, so that no case runs with the settings of the one
        // before.
        writeFile(program / engine::kSettingsFile, c.settingsFile);
        engine::RunSettings settings;
        settings.keepVersions = c.keep;
        const auto runOnce = [&] {
            return countsOf(engine::runBackup({target, {source}, false}, program.path(), observer,
                                              platform::flushFileSystem, settings));
        };
        ASSERT_EQ(runOnce(), Counts(1, 1, 0));
        if (c.changed) writeFile(in(source, "PLAN.DWG"), "drawing, saved again");
        // An unchanged file still counts as backed up, so the counts are the same in all cases and
        // the missing folder below is what tells.
        ASSERT_EQ(runOnce(), Counts(1, 1, 0));
        EXPECT_EQ(readFile(mirror(source) + "PLAN.DWG"), readFile(in(source, "PLAN.DWG")));
        EXPECT_FALSE(platform::pathExists(in(target, "Earlier versions")));
        EXPECT_TRUE(observer.runFailures.empty());
    }
}

// The settings file asks for versions as --keep-versions does.
TEST_F(BackupRun, TheSettingsFileAsksForVersionsForEveryRunThatDoesNotSay) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});
    writeFile(program / engine::kSettingsFile, "Keep-Versions=1\n");
    // Nothing is there to replace yet, so this run makes no version; the next one makes the single
    // version expected below.
    ASSERT_EQ(countsOf(run({source})), Counts(1, 1, 0));
    writeFile(in(source, "PLAN.DWG"), "drawing, saved again");
    ASSERT_EQ(countsOf(run({source})), Counts(1, 1, 0));
    const std::vector<std::string> kept =
        engine::earlierVersionsOfSource(platform::hostStyle(), target, in(source, "PLAN.DWG"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), "drawing PLAN.DWG");
}

// Where the version cannot be kept, or settings that may ask for versions
// cannot be read, the backup is not replaced: the file fails with a line
// that says why, and the run goes on with the next.
TEST_F(BackupRun, ABackupThatCannotBeKeptIsNotReplacedAndTheRunGoesOn) {
    struct Case {
        const char* what;
        // Called between the two runs, so that the first backup is made before anything stands in
        // the way.
        std::function<void(engine::RunSettings&)> prepare;
        std::string line;
    };
    const std::string versions = in(target, "Earlier versions");
    for (const Case& c : {
             Case{"versions folder blocked by a file",
                  [&](engine::RunSettings& settings) {
                      settings.keepVersions = 2;
                      // A plain file now has the name of the versions folder, so no folder can be
                      // made beneath it.
                      writeFile(versions, "");
                  },
                  "Not a directory"},
             Case{"settings unreadable",
                  [&](engine::RunSettings&) { writeFile(program / engine::kSettingsFile, "keep-versions=many\n"); },
                  engine::kNotANumberOfVersions},
         }) {
        SCOPED_TRACE(c.what);
        test_support::removeAll(target);
        test_support::removeAll(program / engine::kSettingsFile);
        const std::string source = sourceWith("jobs", {"PLAN.DWG", "NEW.DWG"});
        // Kept out of the first run, so that NEW.DWG has no backup to replace in the second and
        // can succeed where PLAN.DWG fails.
        test_support::removeAll(in(source, "NEW.DWG"));
        ASSERT_EQ(countsOf(run({source})), Counts(1, 1, 0));
        writeFile(in(source, "PLAN.DWG"), "drawing, saved again");
        writeFile(in(source, "NEW.DWG"), "a new drawing");
        engine::RunSettings settings;
        c.prepare(settings);
        // With the first run's log gone, the entries read below come from the second run alone.
        test_support::removeAll(engine::logPath(program.path()));
        EXPECT_EQ(countsOf(engine::runBackup({target, {source}, false}, program.path(), observer,
                                             platform::flushFileSystem, settings)),
                  Counts(2, 1, 1));
        EXPECT_EQ(readFile(mirror(source) + "PLAN.DWG"), "drawing PLAN.DWG");
        EXPECT_EQ(readFile(mirror(source) + "NEW.DWG"), "a new drawing");
        const std::vector<std::string> entries = logEntries();
        const std::string failed = in(source, "PLAN.DWG") + " - ";
        // One entry must both begin with the failed drawing's path and hold the reason; the two
        // found in separate entries would not do.
        EXPECT_NE(std::find_if(entries.begin(), entries.end(),
                               [&](const std::string& entry) {
                                   return entry.starts_with(failed) && entry.find(c.line) != std::string::npos;
                               }),
                  entries.end())
            << testing::PrintToString(entries);
    }
}

TEST_F(BackupRun, ANameWithNoRoomForTheTimeIsNotReplaced) {
    // The name has 244 characters and fits the usual limit of 255, but the time adds 22 more,
    // which makes 266.
    const std::string name = std::string(240, 'n') + ".dwg";
    const std::string source = sourceWith("jobs", {});
    writeFile(in(source, name), "first");
    engine::RunSettings settings;
    settings.keepVersions = 1;
    const auto runOnce = [&] {
        return countsOf(
            engine::runBackup({target, {source}, true}, program.path(), observer, platform::flushFileSystem, settings));
    };
    ASSERT_EQ(runOnce(), Counts(1, 1, 0));
    writeFile(in(source, name), "second");
    // The changed file is counted as failed, and the older backup stays as it was.
    EXPECT_EQ(runOnce(), Counts(1, 0, 1));
    EXPECT_EQ(readFile(mirror(source) + name), "first");
}

// Of each file the newest are kept; the one just kept stays even where an
// older time than the others' names it, and other files' versions and
// other names are left alone.
TEST(EarlierVersionKeeper, PrunesTheOldestOfTheSameFileAlone) {
    test_support::TempDir work;
    const std::string target = work / "target";
    const std::string source = work / "jobs";
    const std::string versions = engine::earlierVersionsFolder(platform::hostStyle(), target, source);
    test_support::makeFolders(versions);
    test_support::makeFolders(target + source);
    const std::string backup = target + source + "/PLAN.DWG";
    writeFile(backup, "backup");
    test_support::setModificationTime(backup, 1'000'000'000);
    // Each is a near miss for PLAN.DWG: a longer extension, a longer stem, parentheses that hold
    // no time, and another file's version.
    const std::vector<std::string> others = {"PLAN (2001-09-09 01.46.40).DWGX", "PLANS (2001-01-01 00.00.00).DWG",
                                             "PLAN (yesterday).DWG", "OTHER (2001-01-01 00.00.00).DWG"};
    for (const std::string& name : others) writeFile(versions + name, name);
    for (long t : {2'000'000'000L, 2'000'000'100L}) {
        writeFile(versions + engine::earlierVersionName("PLAN.DWG", localTime(t)), "newer");
    }
    const engine::EarlierVersionKeeper keep(platform::hostStyle(), target, source, 2);
    // This makes three versions where two may stay. The copy just kept has the oldest time,
    // 1'000'000'000, yet the one of 2'000'000'000 must go in its place.
    keep(backup, nullptr);
    const std::vector<std::string> kept = engine::earlierVersionsIn(versions, "PLAN.DWG");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], versions + engine::earlierVersionName("PLAN.DWG", localTime(2'000'000'100L)));
    EXPECT_EQ(kept[1], versions + engine::earlierVersionName("PLAN.DWG", localTime(1'000'000'000)));
    EXPECT_EQ(readFile(kept[1]), "backup");
    for (const std::string& name : others) EXPECT_TRUE(platform::pathExists(versions + name)) << name;
    // A second of the same second is told apart, and sorts after the first.
    keep(backup, nullptr);
    const std::vector<std::string> again = engine::earlierVersionsIn(versions, "PLAN.DWG");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], versions + engine::earlierVersionName("PLAN.DWG", localTime(2'000'000'100L)));
    // The second copy has the same time as the first, so it gets the number 2. It counts as the
    // newer of the two, and the unnumbered one is pruned.
    EXPECT_EQ(again[1], versions + engine::earlierVersionName("PLAN.DWG", localTime(1'000'000'000), 2));
}

}  // namespace
