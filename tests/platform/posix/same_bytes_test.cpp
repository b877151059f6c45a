#include "platform/posix/same_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/posix/descriptor.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

using test_support::TempDir;
using test_support::writeFile;

namespace {

// More than two of the reads it makes at a time, and not a whole number of them.
std::string drawing() {
    std::string bytes;
    for (int i = 0; bytes.size() < 300000; ++i) bytes += std::to_string(i * 7919) + ",";
    return bytes;
}

struct CompareCase {
    const char* what;
    std::string first;
    std::string second;
    off_t size;
    bool same;
};

TEST(SameBytes, TellsEqualFilesFromFilesThatDifferAnywhereOrEndSooner) {
    const std::string bytes = drawing();
    const off_t size = static_cast<off_t>(bytes.size());
    std::string lastDiffers = bytes;
    lastDiffers.back() ^= 1;
    std::string firstDiffers = bytes;
    firstDiffers.front() ^= 1;
    TempDir dir;
    for (const std::size_t limit : {std::size_t{0}, std::size_t{4093}}) {
        SCOPED_TRACE(limit == 0 ? "whole reads" : "short reads");
        for (const CompareCase& c : {
                 CompareCase{"equal", bytes, bytes, size, true},
                 CompareCase{"the last byte differs", bytes, lastDiffers, size, false},
                 CompareCase{"the first byte differs", firstDiffers, bytes, size, false},
                 CompareCase{"the second ends sooner", bytes, bytes.substr(0, bytes.size() - 1), size, false},
                 CompareCase{"the first ends sooner", bytes.substr(0, 10), bytes, size, false},
                 CompareCase{"bytes past the size differ", bytes + "a", bytes + "b", size, true},
                 CompareCase{"both empty", "", "", 0, true},
             }) {
            SCOPED_TRACE(c.what);
            writeFile(dir / "A.DWG", c.first);
            writeFile(dir / "B.DWG", c.second);
            platform::Descriptor a(open((dir / "A.DWG").c_str(), O_RDONLY));
            platform::Descriptor b(open((dir / "B.DWG").c_str(), O_RDONLY));
            ASSERT_GE(a.get(), 0);
            ASSERT_GE(b.get(), 0);
            ASSERT_EQ(lseek(b.get(), 5, SEEK_SET), 5);
            std::optional<test_support::ShortTransfers> shortReads;
            if (limit != 0) shortReads.emplace(limit);
            EXPECT_EQ(platform::sameBytes(a.get(), dir / "A.DWG", b.get(), dir / "B.DWG", c.size), c.same);
            EXPECT_EQ(lseek(a.get(), 0, SEEK_CUR), 0);
            EXPECT_EQ(lseek(b.get(), 0, SEEK_CUR), 5);
        }
    }
}

TEST(SameBytes, AFailedReadNamesItsFile) {
    TempDir dir;
    writeFile(dir / "A.DWG", "drawing");
    writeFile(dir / "B.DWG", "drawing");
    platform::Descriptor readable(open((dir / "A.DWG").c_str(), O_RDONLY));
    platform::Descriptor unreadable(open((dir / "B.DWG").c_str(), O_WRONLY));
    try {
        platform::sameBytes(readable.get(), dir / "A.DWG", unreadable.get(), dir / "B.DWG", 7);
        FAIL() << "a read that fails gave an answer";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.number(), EBADF);
        EXPECT_EQ(failure.path(), dir / "B.DWG");
    }
}

// From an offset, as a copy made in runs is compared: bytes before it are
// not looked at.
TEST(SameBytes, ComparesFromAnOffset) {
    TempDir dir;
    writeFile(dir / "A.DWG", "one drawing");
    writeFile(dir / "B.DWG", "two drawing");
    platform::Descriptor a(open((dir / "A.DWG").c_str(), O_RDONLY));
    platform::Descriptor b(open((dir / "B.DWG").c_str(), O_RDONLY));
    ASSERT_GE(a.get(), 0);
    ASSERT_GE(b.get(), 0);
    EXPECT_TRUE(platform::sameBytes(a.get(), dir / "A.DWG", b.get(), dir / "B.DWG", 8, 3));
    EXPECT_FALSE(platform::sameBytes(a.get(), dir / "A.DWG", b.get(), dir / "B.DWG", 9, 2));
    EXPECT_FALSE(platform::sameBytes(a.get(), dir / "A.DWG", b.get(), dir / "B.DWG", 9, 3));
}

}  // namespace
