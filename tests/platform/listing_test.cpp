#include "platform/listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/failure.h"
#include "tests/support/temp_dir.h"

using platform::DirectoryListing;
using platform::ListFilter;
using test_support::TempDir;

namespace {

std::vector<std::string> listAll(const std::string& pattern, ListFilter filter) {
    DirectoryListing listing(pattern, filter);
    std::vector<std::string> names;
    while (auto name = listing.next()) names.push_back(*name);
    std::sort(names.begin(), names.end());
    return names;
}

// One folder holding every kind of entry a listing must tell apart.
class ListingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::writeFile(dir / "PLAN.DWG", "a");
        test_support::writeFile(dir / "plan.dwg", "b");
        test_support::writeFile(dir / "PLAN.DXF", "c");
        test_support::writeFile(dir / ".hidden.dwg", "d");
        test_support::makeFolders(dir / "sub.dwg");
        test_support::makeFolders(dir / ".hiddenfolder");
        ASSERT_EQ(mkfifo((dir / "pipe.dwg").c_str(), 0644), 0);
        ASSERT_EQ(symlink("PLAN.DXF", (dir / "link.dwg").c_str()), 0);
        ASSERT_EQ(symlink("missing", (dir / "dangling.dwg").c_str()), 0);
    }
    TempDir dir;
};

TEST_F(ListingFixture, FiltersKeepTheirKindsAndLeaveOutHiddenAndSystemEntries) {
    const std::string folder = dir.path() + "/";
    EXPECT_EQ(listAll(folder + "*.dwg", ListFilter::PlainFiles),
              (std::vector<std::string>{"PLAN.DWG", "link.dwg", "plan.dwg"}));
    EXPECT_EQ(listAll(folder, ListFilter::PlainFiles),
              (std::vector<std::string>{"PLAN.DWG", "PLAN.DXF", "link.dwg", "plan.dwg"}));
    EXPECT_EQ(listAll(folder, ListFilter::Folders), (std::vector<std::string>{"sub.dwg"}));
}

TEST_F(ListingFixture, AListingIsNotDisturbedByAnotherStartedMeanwhile) {
    DirectoryListing first(dir.path() + "/*.dwg", ListFilter::PlainFiles);
    ASSERT_TRUE(first.next().has_value());
    DirectoryListing second(dir.path() + "/", ListFilter::Folders);
    EXPECT_EQ(second.next(), std::optional<std::string>("sub.dwg"));
    int rest = 0;
    while (first.next()) ++rest;
    EXPECT_EQ(rest, 2);
}

TEST(Listing, AMissingFolderOrAFileInItsPlaceListsNothing) {
    TempDir dir;
    test_support::writeFile(dir / "file", "x");
    EXPECT_TRUE(listAll(dir / "missing/", ListFilter::PlainFiles).empty());
    EXPECT_TRUE(listAll(dir / "file/*.dwg", ListFilter::PlainFiles).empty());
    // The folder list cannot open what is not there, so for it both fail.
    EXPECT_THROW(platform::subfoldersOf(dir / "missing"), platform::Failure);
    EXPECT_THROW(platform::subfoldersOf(dir / "file"), platform::Failure);
}

TEST(Failures, AVanishedDeviceIsNumber68AndOthersKeepTheirOwn) {
    using platform::Failure;
    EXPECT_EQ(Failure::fromErrno(platform::kListingFolder, ENOMEDIUM, "/media/card").number(), platform::kDeviceUnavailable);
    EXPECT_EQ(Failure::fromErrno(platform::kListingFolder, EIO, "/media/card").number(), platform::kDeviceUnavailable);
    const Failure missing = Failure::fromErrno(platform::kCreatingFolder, ENOENT, "/x");
    EXPECT_EQ(missing.number(), ENOENT);
    EXPECT_EQ(missing.description(), "No such file or directory");
    EXPECT_EQ(missing.path(), "/x");
}

TEST(Failures, EachSaysWhatCouldNotBeDoneWhereAndWhy) {
    using platform::Failure;
    const Failure missing = Failure::fromErrno(platform::kCreatingFolder, ENOENT, "/mnt/backup/jobs");
    EXPECT_EQ(missing.message(), "Cannot create the folder /mnt/backup/jobs: No such file or directory");
    EXPECT_EQ(std::string(missing.what()), missing.message());
    EXPECT_EQ(Failure(platform::kReading, EINVAL, "No path to it", "").message(), "Cannot read: No path to it");

    const Failure retold = missing.withOperation({"save the target folder to", "saving the target folder to"});
    EXPECT_EQ(retold.message(), "Cannot save the target folder to /mnt/backup/jobs: No such file or directory");
    EXPECT_EQ(retold.number(), ENOENT);
    EXPECT_EQ(retold.description(), missing.description());
    EXPECT_EQ(retold.path(), missing.path());
    EXPECT_STREQ(retold.operation().activity, "saving the target folder to");
}

}  // namespace
