/*
 * Runs the backup and the listing of earlier versions inside the test process, over two temporary
 * folders: one holds the saved selection, the other the sources and the target. The host hands
 * both calls the first folder, so the listing depends on the selection the fixture saved there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/earlier_versions.h"
#include "engine/selection.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"
#include "tests/support/temp_dir.h"
#include "unattended/unattended_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::makeFolders;
using test_support::writeFile;

class UnattendedVersions : public testing::Test {
protected:
    UnattendedVersions() {
        writeFile(work / "jobs/PLAN.DWG", "plan");
        writeFile(work / "jobs/B.DWG", "b");
        engine::saveTargetFolder(program.path(), work / "target");
        engine::saveSourceFolders(program.path(), {source});
    }

    int run() { return unattended::backUpSavedSelection(false, host, out, err); }

    test_support::TempDir program;
    test_support::TempDir work;
    // Built from work, so it must stay declared after it.
    const std::string source = work / "jobs";
    unattended::Host host{[this] { return program.path(); }, platform::flushFileSystem, {}};
    std::ostringstream out;
    std::ostringstream err;
};

// A run asked to keep versions keeps the one it replaces, and the listing
// finds it under the saved target; a file never replaced has none, and a
// target-folder file that cannot be read fails the listing.
TEST_F(UnattendedVersions, KeepsVersionsWhenAskedAndListsThemForTheSourceFile) {
    const std::string target = work / "target";
    ASSERT_EQ(run(), unattended::kAllBackedUp);
    writeFile(work / "jobs/PLAN.DWG", "plan, saved again");
    ASSERT_EQ(unattended::backUpSavedSelection(false, host, out, err, false, 2), unattended::kAllBackedUp);
    const std::string versions = engine::earlierVersionsFolder(platform::hostStyle(), target, source);
    std::ostringstream listed;
    EXPECT_EQ(unattended::listEarlierVersions(work / "jobs/PLAN.DWG", host, listed, err), unattended::kAllBackedUp);
    // Fatal, since the next check opens the listing as a path.
    ASSERT_EQ(listed.str().substr(0, versions.size()), versions);
    // Dropping the final line end leaves a path only if exactly one version is listed; a second
    // would make the read fail.
    EXPECT_EQ(test_support::readFile(listed.str().substr(0, listed.str().size() - 1)), "plan");
    std::ostringstream none;
    EXPECT_EQ(unattended::listEarlierVersions(work / "jobs/B.DWG", host, none, err), unattended::kAllBackedUp);
    EXPECT_EQ(none.str(), "");
    // Both runs and both listings share err, so this covers all four and must come before the
    // failing call.
    EXPECT_EQ(err.str(), "");
    // A folder in the file's place fails the read even for root, whom file permissions would not
    // stop.
    fs::remove(test_support::hostPath(program / engine::kTargetFolderFile));
    makeFolders(program / engine::kTargetFolderFile);
    EXPECT_EQ(unattended::listEarlierVersions(work / "jobs/PLAN.DWG", host, none, err), unattended::kRunFailed);
    EXPECT_NE(err.str().find("drawing-backup: "), std::string::npos);
}

}  // namespace
