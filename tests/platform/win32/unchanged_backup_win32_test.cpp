#include <gtest/gtest.h>
#include <windows.h>

#include <string>

// windows.h makes the name a macro for the system's own copy; here it is the
// copy tests' fixture.
#undef CopyFile

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/win32/win32_file.h"
#include "tests/platform/copy_file_fixture.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

using copy_file_test::CopyFile;
using platform::UnchangedBy;
using test_support::readFile;
using test_support::writeFile;

namespace {

// What tells a file written anew from one left as it was.
struct FileState {
    unsigned long long id;
    long long created;
    long long changed;
    long long lastWrite;
    DWORD attributes;
};

FileState stateOf(const std::string& path) {
    const HANDLE file = CreateFileW(platform::systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    EXPECT_TRUE(GetFileInformationByHandle(file, &info)) << path;
    EXPECT_TRUE(GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) << path;
    CloseHandle(file);
    return {(static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
            basic.CreationTime.QuadPart, basic.ChangeTime.QuadPart, basic.LastWriteTime.QuadPart,
            info.dwFileAttributes};
}

// The system's times count 100 ns from 1601.
constexpr long long kTicksPerSecond = 10'000'000;
constexpr long long kUnixEpochInTicks = 11'644'473'600LL * kTicksPerSecond;
constexpr long long kSourceSeconds = 1000000000;  // the fixture's

long long ticksAt(long long seconds, long long ticks = 0) {
    return kUnixEpochInTicks + seconds * kTicksPerSecond + ticks;
}

void setLastWrite(const std::string& path, long long ticks) {
    const HANDLE file = CreateFileW(platform::systemPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32)};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time)) << path;
    CloseHandle(file);
}

void addAttributes(const std::string& path, DWORD attributes) {
    const std::wstring wide = platform::systemPath(path);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), GetFileAttributesW(wide.c_str()) | attributes)) << path;
}

// Counts the backups a copy would have kept before replacing them.
class CountingKeep : public platform::KeepReplaced {
public:
    void operator()(const std::string&, const platform::OpenFolder*) const override { ++calls; }
    mutable int calls = 0;
};

void copyBy(const std::string& source, const std::string& target, UnchangedBy by,
            const platform::KeepReplaced* keep = nullptr) {
    platform::TargetFolder folder(platform::TargetFolder::MayHoldTarget);
    if (keep != nullptr) folder = folder.keeping(*keep);
    platform::copyFile(source, target, folder, platform::WriteBack::WithFlush, by);
}

struct HeldCase {
    const char* what;
    UnchangedBy by;
    std::string backup;  // the fixture's source holds "new drawing"
    long long backupTicks;
    bool rewritten;
};

// A backup is written again only where it may not hold the source: bytes
// are compared by default, whatever size and time say; a quick run trusts a
// size and a time equal as the target keeps a time. One left as it was is
// not kept as an earlier version either.
TEST_P(CopyFile, ABackupThatHoldsTheSourceIsNotWrittenAgain) {
    const long long sourceTicks = ticksAt(kSourceSeconds, kTicksPerSecond / 2);
    setLastWrite(source(), sourceTicks);
    for (const HeldCase& c : {
             HeldCase{"equal bytes and time", UnchangedBy::Bytes, "new drawing", sourceTicks, false},
             HeldCase{"equal bytes and time, quick", UnchangedBy::SizeAndTime, "new drawing", sourceTicks, false},
             HeldCase{"one byte changed, size and time put back", UnchangedBy::Bytes, "new drawinG", sourceTicks,
                      true},
             HeldCase{"one byte changed, size and time put back, quick", UnchangedBy::SizeAndTime, "new drawinG",
                      sourceTicks, false},
             HeldCase{"another size, quick", UnchangedBy::SizeAndTime, "old drawing!", sourceTicks, true},
             HeldCase{"equal bytes, another time, quick", UnchangedBy::SizeAndTime, "new drawing",
                      sourceTicks + kTicksPerSecond, true},
             HeldCase{"a whole second kept of the time, quick (FAT keeps two)", UnchangedBy::SizeAndTime,
                      "new drawinG", ticksAt(kSourceSeconds - 1), false},
             HeldCase{"three seconds off on whole seconds, quick", UnchangedBy::SizeAndTime, "new drawinG",
                      ticksAt(kSourceSeconds - 3), true},
             HeldCase{"20 ms off with a fraction kept, quick (exFAT keeps 10 ms)", UnchangedBy::SizeAndTime,
                      "new drawinG", sourceTicks - kTicksPerSecond / 50, true},
         }) {
        SCOPED_TRACE(c.what);
        writeFile(target(), c.backup);
        setLastWrite(target(), c.backupTicks);
        const FileState before = stateOf(target());
        const CountingKeep keep;
        copyBy(source(), target(), c.by, &keep);
        const FileState after = stateOf(target());
        EXPECT_EQ(readFile(target()), c.rewritten ? "new drawing" : c.backup);
        EXPECT_EQ(after.id != before.id, c.rewritten);
        EXPECT_EQ(keep.calls, c.rewritten ? 1 : 0);
        if (c.rewritten) {
            EXPECT_EQ(after.lastWrite, sourceTicks);
        } else {
            EXPECT_EQ(after.lastWrite, before.lastWrite);
            EXPECT_EQ(after.created, before.created);
            EXPECT_EQ(after.changed, before.changed);
        }
    }
}

// Each part of the bytes is compared, the last of a file read in several
// pieces too.
TEST_P(CopyFile, AByteChangedPastTheFirstReadIsFound) {
    const std::string drawing(300 << 10, 'd');
    writeFile(source(), drawing);
    setLastWrite(source(), ticksAt(kSourceSeconds));
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "last byte changed" : "equal");
        writeFile(target(), changed ? drawing.substr(0, drawing.size() - 1) + 'D' : drawing);
        setLastWrite(target(), ticksAt(kSourceSeconds));
        const FileState before = stateOf(target());
        platform::copyFile(source(), target());
        EXPECT_EQ(readFile(target()), drawing);
        EXPECT_EQ(stateOf(target()).id != before.id, changed);
    }
}

// Equal bytes under another time, or hidden: the backup gets, in place, the
// time and the plain attributes a copy would have given it. A quick run
// finds the times equal, and sets the attributes alone.
TEST_P(CopyFile, AnEqualBackupTakesTheTimeAndAttributesACopyWouldHave) {
    const long long sourceTicks = ticksAt(kSourceSeconds, 1234567);
    setLastWrite(source(), sourceTicks);
    test_support::makeReadOnly(source());  // a copy is never read-only for it
    for (const UnchangedBy by : {UnchangedBy::Bytes, UnchangedBy::SizeAndTime}) {
        const bool quick = by == UnchangedBy::SizeAndTime;
        SCOPED_TRACE(quick ? "quick" : "bytes compared");
        writeFile(target(), "new drawing");
        const long long backupTicks = quick ? sourceTicks : ticksAt(kSourceSeconds - 3600);
        setLastWrite(target(), backupTicks);
        addAttributes(target(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        const FileState before = stateOf(target());
        copyBy(source(), target(), by);
        const FileState after = stateOf(target());
        EXPECT_EQ(after.id, before.id);
        EXPECT_EQ(after.lastWrite, sourceTicks);
        EXPECT_EQ(after.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY), 0u)
            << after.attributes;
        EXPECT_EQ(readFile(target()), "new drawing");
    }
}

// The backup is still the user's to keep, however equal it is.
TEST_P(CopyFile, AReadOnlyEqualBackupStillFails) {
    writeFile(target(), "new drawing");
    setLastWrite(target(), ticksAt(kSourceSeconds));
    test_support::makeReadOnly(target());
    const FileState before = stateOf(target());
    for (const UnchangedBy by : {UnchangedBy::Bytes, UnchangedBy::SizeAndTime}) {
        SCOPED_TRACE(by == UnchangedBy::Bytes ? "bytes compared" : "quick");
        try {
            copyBy(source(), target(), by);
            ADD_FAILURE() << "a read-only backup was taken as backed up";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.number(), ERROR_ACCESS_DENIED);
            EXPECT_EQ(failure.path(), target());
        }
        EXPECT_EQ(stateOf(target()).id, before.id);
    }
}

// A backup that another program is writing cannot be judged equal: it is
// read shared for reading alone, as a source is, so it is written anew as
// without the comparison, and its replacement fares as that of any file
// held open: it waits for the holder a moment, then fails.
TEST_P(CopyFile, AnEqualBackupAnotherProgramIsWritingIsNotTakenAsHeld) {
    writeFile(target(), "new drawing");
    setLastWrite(target(), ticksAt(kSourceSeconds));
    const HANDLE writer = CreateFileW(platform::systemPath(target()).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    try {
        platform::copyFile(source(), target());
        ADD_FAILURE() << "a backup being written was taken as backed up";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.number(), ERROR_ACCESS_DENIED) << failure.what();
        EXPECT_EQ(failure.path(), target());
    }
    CloseHandle(writer);
    EXPECT_EQ(readFile(target()), "new drawing");
}

}  // namespace
