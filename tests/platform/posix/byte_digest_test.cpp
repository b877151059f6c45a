#include "platform/posix/byte_digest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "platform/posix/descriptor.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

using test_support::TempDir;
using test_support::writeFile;

namespace {

// More than two of the reads it makes at a time, and not a whole number of
// them or of its words.
std::string drawing() {
    std::string bytes;
    for (long long i = 0; bytes.size() < 300001; ++i) bytes += std::to_string(i * 7919) + ",";
    return bytes;
}

struct DigestCase {
    const char* what;
    std::string second;
    bool same;
};

// Read whole, or cut at odd places and read short, the same bytes give the
// same digest; one byte changed anywhere, or bytes moved, give another; a
// file that ends sooner is told.
TEST(ByteDigest, IsTheSameForTheSameBytesHoweverTheyAreRead) {
    const std::string bytes = drawing();
    std::string lastDiffers = bytes;
    lastDiffers.back() ^= 1;
    std::string middleDiffers = bytes;
    middleDiffers[150001] ^= 1;
    const std::string moved = bytes.substr(1) + bytes.front();
    TempDir dir;
    writeFile(dir / "A.DWG", bytes);
    const platform::Descriptor a(open((dir / "A.DWG").c_str(), O_RDONLY));
    ASSERT_GE(a.get(), 0);
    const off_t size = static_cast<off_t>(bytes.size());
    platform::ByteDigest whole;
    ASSERT_TRUE(platform::addBytesOf(a.get(), dir / "A.DWG", 0, size, whole));
    for (const DigestCase& c : {DigestCase{"equal", bytes, true}, DigestCase{"the last byte differs", lastDiffers, false},
                                DigestCase{"a middle byte differs", middleDiffers, false},
                                DigestCase{"the bytes moved by one", moved, false}}) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "B.DWG", c.second);
        const platform::Descriptor b(open((dir / "B.DWG").c_str(), O_RDONLY));
        ASSERT_GE(b.get(), 0);
        platform::ByteDigest cut;
        {
            const test_support::ShortTransfers shortReads(4093);
            for (const auto& [from, to] : {std::pair<off_t, off_t>{0, 3}, {3, 11}, {11, 70001}, {70001, size}}) {
                ASSERT_TRUE(platform::addBytesOf(b.get(), dir / "B.DWG", from, to - from, cut));
            }
        }
        EXPECT_EQ(cut.value() == whole.value(), c.same);
    }
    platform::ByteDigest past;
    EXPECT_FALSE(platform::addBytesOf(a.get(), dir / "A.DWG", size - 2, 3, past));
    EXPECT_EQ(platform::ByteDigest().value(), platform::ByteDigest().value());
    EXPECT_NE(whole.value(), platform::ByteDigest().value());
}

}  // namespace
