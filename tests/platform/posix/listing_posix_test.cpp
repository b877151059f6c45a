/*
 * Checks how the POSIX host reports what it finds: a folder listing judges a symbolic link by what
 * it leads to, and a failure built from an errno value is sorted into kinds while keeping that
 * value, its text and its path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/failure.h"
#include "platform/listing.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(PosixListing, LinksAreFollowedAndDanglingOnesLeftOut) {
    test_support::TempDir dir;
    test_support::writeFile(dir / "PLAN.DXF", "c");
    ASSERT_EQ(symlink("PLAN.DXF", (dir / "link.dwg").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir / "dangling.dwg").c_str()), 0);
    // The pattern is matched against the link's own name: link.dwg is listed though its target
    // ends in .DXF, and PLAN.DXF itself is not.
    platform::DirectoryListing listing(dir / "*.dwg", platform::ListFilter::PlainFiles);
    std::vector<std::string> names;
    while (auto name = listing.next()) names.push_back(*name);
    EXPECT_EQ(names, std::vector<std::string>{"link.dwg"});
}

TEST(PosixFailureKinds, AVanishedMediumOrDeviceIsUnavailableAndNumbersStayTheHosts) {
    for (const int err : {ENOMEDIUM, ENXIO, ENODEV, EIO, ENOTCONN, ESTALE}) {
        const platform::Failure failure = platform::Failure::fromErrno(platform::kListingFolder, err, "/media/card");
        EXPECT_TRUE(platform::meansDeviceUnavailable(failure)) << err;
        EXPECT_EQ(failure.number(), err);
    }
    // ENOENT is the counterexample: a missing name must count neither as a lost device nor as a
    // name already taken.
    const platform::Failure missing = platform::Failure::fromErrno(platform::kListingFolder, ENOENT, "/x");
    EXPECT_FALSE(platform::meansDeviceUnavailable(missing));
    EXPECT_EQ(missing.number(), ENOENT);
    EXPECT_EQ(missing.description(), "No such file or directory");
    EXPECT_EQ(missing.path(), "/x");
    EXPECT_TRUE(platform::meansNameTaken(platform::Failure::fromErrno(platform::kCreatingFolder, EEXIST, "/x")));
    EXPECT_FALSE(platform::meansNameTaken(missing));
}

}  // namespace
