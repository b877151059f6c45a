#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "engine/program_settings.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "tests/engine/backup_run_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/run_counts.h"
#include "tests/support/temp_dir.h"

namespace {

using backup_run_test::BackupRun;
using backup_run_test::in;
using test_support::Counts;
using test_support::countsOf;
using test_support::readFile;
using test_support::writeFile;

struct QuickCase {
    const char* what;
    std::optional<std::string> settingsFile;  // its content; none: no such file
    bool quickAsked;                          // --quick
    bool compared;                            // bytes compared, so the change is copied
};

// A run is quick where --quick or the program folder's settings ask for it:
// a change that keeps a drawing's size and time is then passed over, and
// otherwise copied. A run that cannot read its settings says so and
// compares the bytes.
TEST_F(BackupRun, AQuickRunTrustsSizeAndTimeWhereAskedForAndElseComparesBytes) {
    for (const QuickCase& c : {
             QuickCase{"no settings", std::nullopt, false, true},
             QuickCase{"--quick", std::nullopt, true, false},
             QuickCase{"quick=on", "quick=on\n", false, false},
             QuickCase{"set with blanks and capitals, among other lines", "# for the evening\n  Quick = ON \nx=1\n",
                       false, false},
             QuickCase{"quick=off", "quick=on\nquick=off\n", false, true},
             QuickCase{"--quick over quick=off", "quick=off\n", true, false},
         }) {
        SCOPED_TRACE(c.what);
        const std::string source = sourceWith("jobs", {"PLAN.DWG"});
        const std::string plan = in(source, "PLAN.DWG");
        test_support::setModificationTime(plan, 1000000000);
        writeFile(program / engine::kSettingsFile, "");
        ASSERT_EQ(countsOf(run({source})), Counts(1, 1, 0));
        writeFile(plan, "drawing PLAN.DWX");  // as long, and its time put back
        test_support::setModificationTime(plan, 1000000000);
        if (c.settingsFile) {
            writeFile(program / engine::kSettingsFile, *c.settingsFile);
        } else {
            platform::deleteFile(program / engine::kSettingsFile);
        }
        engine::RunSettings settings;
        settings.quick = c.quickAsked;
        const engine::RunCounts counts =
            engine::runBackup({target, {source}, false}, program.path(), observer, platform::flushFileSystem, settings);
        EXPECT_EQ(countsOf(counts), Counts(1, 1, 0));
        EXPECT_EQ(readFile(mirror(source) + "PLAN.DWG"), c.compared ? "drawing PLAN.DWX" : "drawing PLAN.DWG");
        EXPECT_TRUE(observer.runFailures.empty());
    }
}

// (Settings that cannot be read may have asked for earlier versions: the run
// says how many to keep here, so that it may replace the backup.)
TEST_F(BackupRun, SettingsThatCannotBeReadAreARunFailureAndTheBytesAreCompared) {
    const std::string source = sourceWith("jobs", {"PLAN.DWG"});
    test_support::setModificationTime(in(source, "PLAN.DWG"), 1000000000);
    ASSERT_EQ(countsOf(run({source})), Counts(1, 1, 0));
    writeFile(in(source, "PLAN.DWG"), "drawing PLAN.DWX");
    test_support::setModificationTime(in(source, "PLAN.DWG"), 1000000000);
    test_support::makeFolders(program / engine::kSettingsFile);
    engine::RunSettings settings;
    settings.keepVersions = 0;
    EXPECT_EQ(countsOf(engine::runBackup({target, {source}, false}, program.path(), observer,
                                         platform::flushFileSystem, settings)),
              Counts(1, 1, 0));
    EXPECT_EQ(readFile(mirror(source) + "PLAN.DWG"), "drawing PLAN.DWX");
    ASSERT_EQ(observer.runFailures.size(), 1u);
    const std::string refusal =
        test_support::descriptionOf([&] { platform::readLines(program / engine::kSettingsFile); });
    EXPECT_EQ(observer.runFailures[0].message(),
              "Cannot load the settings from '" + (program / engine::kSettingsFile) + "': " + refusal);
}

}  // namespace
