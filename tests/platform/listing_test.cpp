/*
 * Checks what a directory listing returns for each filter, what it does when the folder is not
 * there, and how failures are worded and told apart. The listing tests build real folders and read
 * names one at a time through next() until it returns nothing, mostly by way of listAll. The
 * failure tests build Failure objects directly or provoke them through subfoldersOf, then compare
 * text, number and path.
 */
#include "platform/listing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/failure.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

using platform::DirectoryListing;
using platform::ListFilter;
using test_support::TempDir;

namespace {

std::vector<std::string> listAll(const std::string& pattern, ListFilter filter) {
    DirectoryListing listing(pattern, filter);
    std::vector<std::string> names;
    while (auto name = listing.next()) names.push_back(*name);
    // The host gives entries in no fixed order. The sort is by byte value, so capitals come first:
    // PLAN.DXF stands before c.dwgx in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
}

// One folder holding every kind of entry a listing must tell apart, hidden
// and system ones made the host's way. No two names differ in case alone:
// on Windows they would name one file.
class ListingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::writeFile(dir / "PLAN.DWG", "a");
        test_support::writeFile(dir / "site.dwg", "b");
        test_support::writeFile(dir / "PLAN.DXF", "c");
        test_support::writeFile(dir / "c.dwgx", "x");
        test_support::writeHiddenFile(dir.path(), "hidden.dwg", "d");
        test_support::makeSystemEntry(dir.path(), "system.dwg");
        test_support::makeFolders(dir / "sub.dwg");
        test_support::makeHiddenFolder(dir.path(), "hiddenfolder");
    }
    // Tests append a pattern to this directly, so it has to end in a separator.
    std::string folder() const { return dir / ""; }
    TempDir dir;
};

TEST_F(ListingFixture, FiltersKeepTheirKindsAndLeaveOutHiddenAndSystemEntries) {
    // sub.dwg fits the pattern but is a folder, and c.dwgx must not pass for a .dwg file, though
    // Windows' own search can match such a name through its short 8.3 form.
    EXPECT_EQ(listAll(folder() + "*.dwg", ListFilter::PlainFiles), (std::vector<std::string>{"PLAN.DWG", "site.dwg"}));
    EXPECT_EQ(listAll(folder(), ListFilter::PlainFiles),
              (std::vector<std::string>{"PLAN.DWG", "PLAN.DXF", "c.dwgx", "site.dwg"}));
    EXPECT_EQ(listAll(folder(), ListFilter::Folders), (std::vector<std::string>{"sub.dwg"}));
}

TEST_F(ListingFixture, AListingIsNotDisturbedByAnotherStartedMeanwhile) {
    DirectoryListing first(folder() + "*.dwg", ListFilter::PlainFiles);
    ASSERT_TRUE(first.next().has_value());
    DirectoryListing second(folder(), ListFilter::Folders);
    EXPECT_EQ(second.next(), std::optional<std::string>("sub.dwg"));
    int rest = 0;
    while (first.next()) ++rest;
    // Two files match and one was taken before the second listing began, so one remains. Search
    // state shared between listings would change this count.
    EXPECT_EQ(rest, 1);
}

TEST(Listing, AMissingFolderOrAFileInItsPlaceListsNothing) {
    TempDir dir;
    test_support::writeFile(dir / "file", "x");
    EXPECT_TRUE(listAll(dir / "missing/", ListFilter::PlainFiles).empty());
    // Here a plain file stands where the pattern needs a folder.
    EXPECT_TRUE(listAll(dir / "file/*.dwg", ListFilter::PlainFiles).empty());
    // The folder list cannot open what is not there, so for it both fail.
    EXPECT_THROW(platform::subfoldersOf(dir / "missing"), platform::Failure);
    EXPECT_THROW(platform::subfoldersOf(dir / "file"), platform::Failure);
}

TEST(FailureKinds, AMissingFolderIsNoUnavailableDevice) {
    TempDir dir;
    try {
        platform::subfoldersOf(dir / "missing");
        FAIL() << "opened a missing folder";
    } catch (const platform::Failure& failure) {
        EXPECT_FALSE(platform::meansDeviceUnavailable(failure)) << failure.what();
        EXPECT_EQ(failure.path(), dir / "missing");
        EXPECT_FALSE(failure.description().empty());
    }
    // The other side of the distinction: a failure made to look like an absent device must be
    // recognized, or the check above would pass for a function that always says no.
    EXPECT_TRUE(platform::meansDeviceUnavailable(test_support::deviceUnavailableFailure(dir.path())));
}

TEST(Failures, EachSaysWhatCouldNotBeDoneWhereAndWhy) {
    using platform::Failure;
    const Failure missing = Failure::fromErrno(platform::kCreatingFolder, ENOENT, "/mnt/backup/jobs");
    EXPECT_EQ(missing.message(), "Cannot create the folder '/mnt/backup/jobs': No such file or directory");
    EXPECT_EQ(std::string(missing.what()), missing.message());
    // With an empty path the quoted name is dropped along with the space before it, instead of
    // showing empty quotes.
    EXPECT_EQ(Failure(platform::kReading, EINVAL, "No path to it", "").message(), "Cannot read: No path to it");
    // The path quoted as the shell's tools quote it, so that where it ends is plain.
    for (const auto& [path, shown] : std::vector<std::pair<std::string, std::string>>{
             {"/mnt/my drawings", "'/mnt/my drawings'"},
             {"/mnt/it's", "\"/mnt/it's\""},
             {"/mnt/it's \"x\"", "'/mnt/it'\\''s \"x\"'"},
         }) {
        // Single quotes are the default, and an apostrophe alone switches to double quotes. With
        // both kinds inside, single quotes are used again and the apostrophe is written as '\'',
        // which closes the quotes, adds an escaped apostrophe and reopens them.
        EXPECT_EQ(Failure(platform::kReading, EIO, "Input/output error", path).message(),
                  "Cannot read " + shown + ": Input/output error");
    }

    // Gives a new failure with only the operation replaced. A caller can so describe the step in
    // its own terms while number, reason and path stay available for later decisions.
    const Failure retold = missing.withOperation({"save the target folder to", "saving the target folder to"});
    EXPECT_EQ(retold.message(), "Cannot save the target folder to '/mnt/backup/jobs': No such file or directory");
    EXPECT_EQ(retold.number(), ENOENT);
    EXPECT_EQ(retold.description(), missing.description());
    EXPECT_EQ(retold.path(), missing.path());
    EXPECT_STREQ(retold.operation().activity, "saving the target folder to");
}

}  // namespace
