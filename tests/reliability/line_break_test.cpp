// A name that holds a line break cannot stand as one line of a selection
// file: the run refuses it clearly instead of saving it as two entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "platform/file_ops.h"
#include "engine/selection.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

const std::string kRefusal = "Folder name holds a line break and cannot be saved";

class LineBreakInName : public testing::TestWithParam<const char*> {};

TEST_P(LineBreakInName, FolderIsRefusedWithAFailureLineAndNotSaved) {
    TempDir program, work;
    // The folder really exists and holds a drawing: the refusal is the name's
    // doing, not a missing folder's.
    const std::string odd = work / (std::string("jobs") + GetParam() + "2001");
    const std::string plain = work / "plain";
    writeFile(odd + "/PLAN.DWG", "odd");
    writeFile(plain + "/PLAN.DWG", "plain");
    const std::string target = work / "target";
    test_support::RecordingObserver observer;

    const engine::RunCounts counts = engine::runBackup({target, {odd, plain}, false}, program.path(), observer, platform::flushFileSystem);

    EXPECT_EQ(counts.processed, 2);
    EXPECT_EQ(counts.backedUp, 1);
    EXPECT_EQ(counts.notBackedUp, 1);
    EXPECT_TRUE(observer.runFailures.empty());
    // The log keeps one whole line per entry, so a viewer shows the refusal
    // on one line with its time stamp, however the name is spelt in it.
    const std::vector<std::string> log = reliability::logEntries(program.path());
    EXPECT_EQ(log.size(), 2u);
    const auto holdsBreak = [](const std::string& entry) { return entry.find_first_of("\r\n") != std::string::npos; };
    EXPECT_EQ(std::count_if(log.begin(), log.end(), holdsBreak), 0) << "a log line is broken by the folder's name";
    const auto refusal = [](const std::string& entry) {
        return entry.size() > kRefusal.size() && entry.compare(entry.size() - kRefusal.size(), kRefusal.size(), kRefusal) == 0;
    };
    EXPECT_EQ(std::count_if(log.begin(), log.end(), refusal), 1);
    EXPECT_FALSE(fs::exists(target + odd));
    EXPECT_EQ(readFile(program / engine::kFolderListFile), plain + "\r\n");
    EXPECT_EQ(engine::loadSourceFolders(program.path()), std::vector<std::string>{plain});
}

INSTANTIATE_TEST_SUITE_P(Breaks, LineBreakInName, testing::Values("\r", "\r\n", "\n\n"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "LoneCarriageReturn" : info.index == 1 ? "CrLf" : "TwoLineFeeds");
                         });

TEST(LineBreakInTarget, IsToldOnceTheSavedTargetIsKeptAndTheBackupDone) {
    TempDir program, work;
    writeFile(program / engine::kTargetFolderFile, "/earlier/target\r\n");
    const std::string source = work / "jobs";
    writeFile(source + "/PLAN.DWG", "plan");
    const std::string target = work / "target\nsecond";
    test_support::RecordingObserver observer;

    const engine::RunCounts counts = engine::runBackup({target, {source}, false}, program.path(), observer, platform::flushFileSystem);

    EXPECT_EQ(counts.backedUp, 1);
    ASSERT_EQ(observer.runFailures.size(), 1u);
    EXPECT_EQ(observer.runFailures[0].message(), "Cannot save the target folder to '" +
                                                     program / engine::kTargetFolderFile +
                                                     "': The folder's name holds a line break");
    EXPECT_EQ(readFile(program / engine::kTargetFolderFile), "/earlier/target\r\n");
    EXPECT_EQ(readFile(target + source + "/PLAN.DWG"), "plan");
}

}  // namespace
