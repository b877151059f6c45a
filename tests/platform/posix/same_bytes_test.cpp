#include "platform/posix/same_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/posix/descriptor.h"
#include "tests/support/host_faults.h"
#include "tests/support/other_user.h"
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

// Large enough for three shares, not a whole number of reads.
constexpr off_t kLarge = 3 * platform::kSameBytesShare + 12345;

// A file of `size` zeros, held as a hole so that it costs no disk, with the
// byte at `differing` (if any) set.
void writeZeros(const std::string& path, off_t size, std::optional<off_t> differing = std::nullopt) {
    platform::Descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    ASSERT_GE(fd.get(), 0);
    ASSERT_EQ(ftruncate(fd.get(), size), 0);
    if (differing) {
        ASSERT_EQ(pwrite(fd.get(), "x", 1, *differing), 1);
    }
}

struct LargeCase {
    std::string what;
    off_t secondSize;
    std::optional<off_t> differing;
    bool same;
};

// Every share of a large file is compared, each to its last byte, whether
// it has a thread of its own or (no thread to be had) is compared on the
// caller's; shares are whole reads, three here, the last the shortest.
std::vector<LargeCase> largeCases() {
    constexpr off_t kRead = 1 << 17;
    const off_t each = (kLarge / 3 + kRead - 1) / kRead * kRead;
    return {
        {"equal", kLarge, std::nullopt, true},
        {"the first byte differs", kLarge, 0, false},
        {"the first share's last byte differs", kLarge, each - 1, false},
        {"the second share's first byte differs", kLarge, each, false},
        {"the second share's last byte differs", kLarge, 2 * each - 1, false},
        {"the last share's first byte differs", kLarge, 2 * each, false},
        {"the last byte differs", kLarge, kLarge - 1, false},
        {"the second ends a byte sooner", kLarge - 1, std::nullopt, false},
    };
}

// Which of the cases gave the wrong answer, by their names.
std::string wrongAnswers(const std::string& first, const std::string& second) {
    std::string wrong;
    for (const LargeCase& c : largeCases()) {
        writeZeros(second, c.secondSize, c.differing);
        platform::Descriptor a(open(first.c_str(), O_RDONLY));
        platform::Descriptor b(open(second.c_str(), O_RDONLY));
        if (platform::sameBytes(a.get(), first, b.get(), second, kLarge) != c.same) wrong += c.what + "; ";
    }
    return wrong;
}

TEST(SameBytes, ALargeFileIsComparedInEveryShare) {
    TempDir dir;
    writeZeros(dir / "A.DWG", kLarge);
    EXPECT_EQ(wrongAnswers(dir / "A.DWG", dir / "B.DWG"), "") << "with a thread for each share";
    if (!test_support::canActAsOtherUsers()) GTEST_SKIP() << "a process limit binds only another user than root";
    test_support::giveTo(dir.path(), test_support::kOtherUser);
    test_support::giveTo(dir / "A.DWG", test_support::kOtherUser);
    test_support::giveTo(dir / "B.DWG", test_support::kOtherUser);
    const int code = test_support::runAs(test_support::kOtherUser, [&] {
        if (!test_support::withNoThreadToBeHad()) return 4;
        return wrongAnswers(dir / "A.DWG", dir / "B.DWG").empty() ? 0 : 5;
    });
    ASSERT_NE(code, 4) << "a thread could still be started";
    EXPECT_EQ(code, 0) << "with no thread to be had";
}

// A read that fails in a share of its own thread is the caller's failure,
// unless another share found a difference. This process's memory read as
// a file fails where a mapping runs past the end of its file: here the last
// third (a mapping, not a hole, so that no thread's stack lands there).
TEST(SameBytes, AReadThatFailsInAnyShareIsTheCallersFailure) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t mapped = (static_cast<std::size_t>(kLarge) + page - 1) / page * page;
    platform::Descriptor shorter(memfd_create("shorter", MFD_CLOEXEC));
    ASSERT_GE(shorter.get(), 0);
    ASSERT_EQ(ftruncate(shorter.get(), static_cast<off_t>(mapped / 3 * 2)), 0);
    char* const memory = static_cast<char*>(mmap(nullptr, mapped, PROT_READ, MAP_SHARED, shorter.get(), 0));
    ASSERT_NE(memory, MAP_FAILED);
    const off_t at = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(memory));
    platform::Descriptor self(open("/proc/self/mem", O_RDONLY));
    ASSERT_GE(self.get(), 0);
    for (const std::optional<off_t> differing : {std::optional<off_t>(), std::optional<off_t>(1)}) {
        SCOPED_TRACE(differing ? "and a difference in the first share" : "alone");
        // Zeros at the same offsets, which lie far beyond what a disk's file
        // may hold: a file in memory.
        platform::Descriptor zeros(memfd_create("zeros", MFD_CLOEXEC));
        ASSERT_GE(zeros.get(), 0);
        ASSERT_EQ(ftruncate(zeros.get(), at + kLarge), 0);
        if (differing) {
            ASSERT_EQ(pwrite(zeros.get(), "x", 1, at + *differing), 1);
        }
        try {
            EXPECT_FALSE(platform::sameBytes(self.get(), "/proc/self/mem", zeros.get(), "zeros", kLarge, at));
            EXPECT_TRUE(differing) << "a failed read gave an answer";
        } catch (const platform::Failure& failure) {
            EXPECT_FALSE(differing) << "a failure hid a difference";
            EXPECT_EQ(failure.number(), EIO);
            EXPECT_EQ(failure.path(), "/proc/self/mem");
        }
    }
    ASSERT_EQ(munmap(memory, mapped), 0);
}

}  // namespace
