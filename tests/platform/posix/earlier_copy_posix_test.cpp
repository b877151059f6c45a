#include "platform/earlier_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/folder_chain.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::readFile;
using test_support::writeFile;

struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// On a drive with links the version is the replaced file itself, under a
// second name: nothing is copied, and its time and bits are its own.
TEST(KeepEarlierCopy, IsASecondLinkWhereTheDriveHasLinks) {
    test_support::TempDir work;
    const std::string backup = work / "PLAN.DWG";
    writeFile(backup, "yesterday's plan");
    test_support::setModificationTime(backup, 1'000'000'000);
    ASSERT_EQ(::chmod(backup.c_str(), 0640), 0);
    const platform::OpenFolder folder = platform::OpenFolder::holding(backup, platform::kCopyingTo);
    platform::keepEarlierCopy(backup, work / "kept.DWG", &folder);
    EXPECT_EQ(statOf(work / "kept.DWG").st_ino, statOf(backup).st_ino);
    EXPECT_EQ(readFile(work / "kept.DWG"), "yesterday's plan");
    EXPECT_EQ(test_support::modificationTime(work / "kept.DWG"), 1'000'000'000);
    EXPECT_EQ(statOf(work / "kept.DWG").st_mode & 0777, 0640u);
    std::tm local = platform::localModificationTime(backup, &folder);
    EXPECT_EQ(std::mktime(&local), 1'000'000'000);
}

// A taken name is never replaced, and a backup that is not there keeps
// nothing: both fail, naming the version.
TEST(KeepEarlierCopy, FailsWithoutTouchingATakenNameOrForAMissingBackup) {
    test_support::TempDir work;
    const std::string backup = work / "PLAN.DWG";
    writeFile(backup, "plan");
    writeFile(work / "kept.DWG", "an earlier one");
    try {
        platform::keepEarlierCopy(backup, work / "kept.DWG");
        ADD_FAILURE() << "a taken name was accepted";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.number(), EEXIST);
        EXPECT_EQ(failure.path(), work / "kept.DWG");
    }
    EXPECT_EQ(readFile(work / "kept.DWG"), "an earlier one");
    EXPECT_THROW(platform::keepEarlierCopy(work / "GONE.DWG", work / "kept2.DWG"), platform::Failure);
    EXPECT_FALSE(std::filesystem::exists(work / "kept2.DWG"));
}

}  // namespace
