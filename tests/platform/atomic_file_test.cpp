#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/failure.h"
#include "platform/listing.h"
#include "platform/path_rules.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::TempDir;
using test_support::Temporaries;
using test_support::temporariesUnder;
using test_support::writeFile;

const std::vector<std::string> kNone;
constexpr auto kNewName = platform::AtomicFile::Expected::NewName;
constexpr auto kReplacing = platform::AtomicFile::Expected::Replacing;

void write(platform::AtomicFile& file, const std::string& text) { file.write(text.data(), text.size()); }

class AtomicFile : public testing::TestWithParam<Temporaries> {
protected:
    TempDir dir;
    const std::string target = dir / "PLAN.DWG";
    test_support::TemporariesOfKind kind{GetParam()};
};

TEST_P(AtomicFile, TakesANewNameOnlyWhereNoneIsAndReplacesOnlyWhenAsked) {
    {
        platform::AtomicFile first(target, kNewName);
        write(first, "first");
        EXPECT_TRUE(first.commitAsNewName());
    }
    EXPECT_EQ(readFile(target), "first");

    platform::AtomicFile second(target, kNewName);
    write(second, "second");
    EXPECT_FALSE(second.commitAsNewName());
    EXPECT_EQ(readFile(target), "first");
    second.commitReplacing();
    EXPECT_EQ(readFile(target), "second");
    EXPECT_EQ(temporariesUnder(dir.path()), kNone);
}

TEST_P(AtomicFile, LeavesNothingWhenDestroyedUncommitted) {
    writeFile(target, "earlier");
    {
        platform::AtomicFile file(target, kReplacing);
        write(file, "abandoned");
    }
    {
        platform::AtomicFile file(target, kNewName);
        write(file, "abandoned after a refused name");
        EXPECT_FALSE(file.commitAsNewName());
    }
    EXPECT_EQ(readFile(target), "earlier");
    EXPECT_EQ(temporariesUnder(dir.path()), kNone);
    EXPECT_EQ(std::distance(fs::directory_iterator(test_support::hostPath(dir.path())), fs::directory_iterator()), 1);
}

// Two writers of one target at once, as two runs over one folder: neither
// writes into the other's temporary, so the name ends with one whole text.
TEST_P(AtomicFile, TwoWritersOfOneTargetNeverShareATemporary) {
    platform::AtomicFile one(target, kReplacing), two(target, kNewName);
    write(one, "one, ");
    write(two, "two, two, two");
    write(one, "one");
    one.commitReplacing();
    EXPECT_EQ(readFile(target), "one, one");
    two.commitReplacing();
    EXPECT_EQ(readFile(target), "two, two, two");
    EXPECT_EQ(temporariesUnder(dir.path()), kNone);
}

// While it is written, a temporary is in no listing a run makes: a run over
// the folder never takes it for a drawing.
TEST_P(AtomicFile, IsInNoListingWhileItIsWritten) {
    writeFile(target, "earlier");
    platform::AtomicFile file(target, kReplacing);
    write(file, "new");
    platform::DirectoryListing listing(dir.path() + platform::separator(platform::hostStyle()),
                                       platform::ListFilter::PlainFiles);
    EXPECT_EQ(listing.next(), std::optional<std::string>("PLAN.DWG"));
    EXPECT_EQ(listing.next(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFile, test_support::kTemporaryKinds, test_support::temporariesName);

// A named temporary is hidden and recognisable; another run removes it only
// once its writer is gone, never while it writes.
TEST(StaleTemporaries, OnlyThoseOfKilledWritersAreRemoved) {
    TempDir dir;
    const std::string target = dir / "PLAN.DWG";
    test_support::leaveStaleTemporary(target);
    const std::vector<std::string> stale = temporariesUnder(dir.path());
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(fs::path(stale[0]).filename().string()[0], '.');
    writeFile(dir / ".drawing-backup-notes.tmp", "a hidden file of the user's");
    writeFile(dir / "PLAN.DWG", "earlier");

    platform::AtomicFile live(target, kReplacing);
    write(live, "written while another run starts");
    ASSERT_EQ(temporariesUnder(dir.path()).size(), 2u);
    // A writer's hold is on its open file, not its process: the live one
    // holds its temporary against this very process as against another.
    platform::removeStaleTemporaries(dir.path());

    const std::vector<std::string> left = temporariesUnder(dir.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0], stale[0]);
    EXPECT_EQ(readFile(dir / ".drawing-backup-notes.tmp"), "a hidden file of the user's");
    live.commitReplacing();
    EXPECT_EQ(readFile(target), "written while another run starts");
    EXPECT_EQ(temporariesUnder(dir.path()), kNone);
}

TEST(StaleTemporaries, AMissingFolderHoldsNoneAndAFileIsNoFolder) {
    TempDir dir;
    EXPECT_NO_THROW(platform::removeStaleTemporaries(dir / "missing"));
    writeFile(dir / "plain", "x");
    try {
        platform::removeStaleTemporaries(dir / "plain");
        FAIL() << "a plain file read as a folder";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.path(), dir / "plain");
        EXPECT_FALSE(failure.description().empty());
    }
}

}  // namespace
