/*
 * Checks which Windows error numbers mean that a device is not there, first with numbers handed in
 * directly, then with the failure of a real folder listing. It also checks how drive letters
 * decide whether a target's drive is absent, and what text a failure carries. Tests that need an
 * absent drive get its root from freeDriveRoot and skip themselves when that is empty.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/failure.h"
#include "platform/listing.h"
#include "platform/removable_media.h"
#include "platform/win32/system_failure.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// A drive letter that names no drive here, or none when every one is taken.
std::string freeDriveRoot() {
    // Three characters hold a root such as Q:\, so callers can append a name directly.
    const std::string folder = test_support::absentDriveFolder("");
    return folder.substr(0, folder.empty() ? 0 : 3);
}

struct KindCase {
    const char* name;
    DWORD code;
    bool freeDrive;  // the path lies on a drive letter that names no drive
    bool unavailable;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of KindCase. Without
// it, a failing case would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class DeviceUnavailable : public testing::TestWithParam<KindCase> {};

// Wine cannot make a drive "not ready", so the numbers are given here.
TEST_P(DeviceUnavailable, IsNotReadyNoMediumOrAMissingDrive) {
    const KindCase& c = GetParam();
    test_support::TempDir dir;
    const std::string root = freeDriveRoot();
    if (c.freeDrive && root.empty()) GTEST_SKIP() << "every drive letter is taken";
    const std::string path = c.freeDrive ? root + "JOBS" : dir / "JOBS";
    const platform::Failure failure = platform::systemFailure(platform::kListingFolder, c.code, path);
    EXPECT_EQ(failure.number(), static_cast<int>(c.code)) << "the host's own number is kept";
    EXPECT_EQ(platform::meansDeviceUnavailable(failure), c.unavailable);
}

// ERROR_PATH_NOT_FOUND stands here twice because the number alone does not settle it: a folder
// missing on a present drive gives false, the same number on a letter without a drive gives true.
// The other numbers are tried with a path in the temporary folder, so there the number decides.
// The names become parts of test names and may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DeviceUnavailable,
    testing::Values(KindCase{"NotReady", ERROR_NOT_READY, false, true},
                    KindCase{"NoMedium", ERROR_NO_MEDIA_IN_DRIVE, false, true},
                    KindCase{"InvalidDrive", ERROR_INVALID_DRIVE, false, true},
                    KindCase{"PathNotFoundOnAMissingDrive", ERROR_PATH_NOT_FOUND, true, true},
                    KindCase{"PathNotFoundOnADrive", ERROR_PATH_NOT_FOUND, false, false},
                    KindCase{"FileNotFound", ERROR_FILE_NOT_FOUND, false, false},
                    KindCase{"AccessDenied", ERROR_ACCESS_DENIED, false, false}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(Win32Failure, AMissingDriveInTheFolderListIsAnUnavailableDevice) {
    const std::string root = freeDriveRoot();
    if (root.empty()) GTEST_SKIP() << "every drive letter is taken";
    try {
        // The number the system picks is left open and only its meaning is checked; the message
        // shows the number if that fails.
        platform::subfoldersOf(root);
        FAIL() << "opened " << root;
    } catch (const platform::Failure& failure) {
        EXPECT_TRUE(platform::meansDeviceUnavailable(failure)) << failure.number() << " " << failure.what();
    }
}

// Every drive has a letter of its own: a target is on an absent drive when
// its letter names none, and nothing is made on another drive instead.
TEST(Win32RemovableMedia, AMissingTargetIsOnAnAbsentDriveOnlyWhereItsLetterNamesNone) {
    // Windows has no media folders to look below, so the calls here pass an empty list and the
    // letter alone decides.
    EXPECT_EQ(platform::removableMediaFolders(), std::vector<std::string>{});
    test_support::TempDir dir;
    EXPECT_FALSE(platform::isAbsentDrive(dir / "missing\\BACKUP", {})) << "a missing folder on a drive that is there";
    EXPECT_FALSE(platform::isAbsentDrive(dir.path(), {}));
    EXPECT_FALSE(platform::isAbsentDrive("BACKUP", {})) << "no drive named";
    const std::string root = freeDriveRoot();
    if (root.empty()) GTEST_SKIP() << "every drive letter is taken";
    EXPECT_TRUE(platform::isAbsentDrive(root + "BACKUP", {}));
}

TEST(Win32Failure, DescriptionsAreTheSystemsTextWithoutALineEnd) {
    const platform::Failure failure = platform::systemFailure(platform::kReading, ERROR_FILE_NOT_FOUND, "C:\\x");
    // Asserted first, since an empty description would pass the search for line ends without
    // showing anything.
    ASSERT_FALSE(failure.description().empty());
    EXPECT_EQ(failure.description().find_first_of("\r\n"), std::string::npos) << failure.description();
    EXPECT_EQ(failure.path(), "C:\\x");
    EXPECT_TRUE(platform::meansNameTaken(platform::systemFailure(platform::kCreatingFolder, ERROR_ALREADY_EXISTS, "C:\\x")));
    EXPECT_FALSE(platform::meansNameTaken(failure));
}

}  // namespace
