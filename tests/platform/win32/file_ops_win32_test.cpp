/*
 * Runs the platform's file operations against real files in temporary folders, checking what
 * Windows itself decides: attributes, long paths, path spelling, sharing and the sudden end of a
 * process. Most tests write a source, copy it and read the target back. The interrupted copy needs
 * a second process, so it starts the helper program, polls the target's folder until a copy is
 * under way, and ends the helper there.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>

#include "platform/file_ops.h"
#include "platform/folder_chain.h"
#include "platform/program_folder.h"
#include "platform/atomic_file.h"
#include "platform/listing.h"
#include "platform/text_file.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/win32_file.h"
#include "tests/platform/win32/child_program.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

namespace {

// A missing path gives INVALID_FILE_ATTRIBUTES, which has every bit set, so a copy that was never
// made fails the mask check below too.
DWORD attributesOf(const std::string& path) { return GetFileAttributesW(platform::systemPath(path).c_str()); }

TEST(Win32CopyFile, ACopyIsAPlainFileWhateverTheSourcesAttributes) {
    TempDir dir;
    writeFile(dir / "PLAN.DWG", "drawing");
    test_support::makeReadOnly(dir / "PLAN.DWG");
    test_support::makeFolders(dir / "dst");
    platform::copyFile(dir / "PLAN.DWG", dir / "dst/PLAN.DWG");
    // Only these three bits are compared, since a plain file may well carry others, such as the
    // archive bit.
    const DWORD copied = attributesOf(dir / "dst/PLAN.DWG");
    EXPECT_EQ(copied & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u) << copied;
    // So the next backup can replace it.
    platform::copyFile(dir / "PLAN.DWG", dir / "dst/PLAN.DWG");
    EXPECT_EQ(readFile(dir / "dst/PLAN.DWG"), "drawing");
}

// The "\\?\" form lifts the 260-character limit; Wine accepts such paths in
// any form, so this checks the form breaks nothing rather than the limit.
TEST(Win32LongPaths, FoldersCopiesListingsAndTextFilesPastMaxPath) {
    TempDir dir;
    std::vector<std::string> folders{dir.path()};
    // Each round adds 41 characters, a backslash and forty letters: a temporary folder of 60
    // characters ends at 306 after six rounds. Going one level at a time, each folder's parent is
    // there already.
    while (folders.back().size() < 300) {
        folders.push_back(folders.back() + "\\" + std::string(40, 'f'));
        platform::createFolder(folders.back());
    }
    const std::string folder = folders.back();
    writeFile(dir / "PLAN.DWG", "drawing");
    platform::copyFile(dir / "PLAN.DWG", folder + "\\PLAN.DWG");
    EXPECT_EQ(platform::DirectoryListing(folder + "\\*.dwg", platform::ListFilter::PlainFiles).next(),
              std::optional<std::string>("PLAN.DWG"));
    platform::writeLinesAtomically(folder + "\\velmora.dat", {"C:\\JOBS"});
    EXPECT_EQ(platform::readLines(folder + "\\velmora.dat"), std::vector<std::string>{"C:\\JOBS"});
    platform::deleteFile(folder + "\\PLAN.DWG");
    EXPECT_FALSE(platform::pathExists(folder + "\\PLAN.DWG"));
    // The C++ library's removal of the temporary folder cannot reach so deep.
    platform::deleteFile(folder + "\\velmora.dat");
    // Deepest first, because RemoveDirectoryW takes only an empty folder. Index 0 is the temporary
    // folder itself, left to TempDir.
    for (std::size_t i = folders.size() - 1; i > 0; --i) {
        EXPECT_TRUE(RemoveDirectoryW(platform::systemPath(folders[i]).c_str())) << folders[i];
    }
}

TEST(Win32Paths, ForwardSlashesAndRelativeNamesAreTakenAsTheSystemTakesThem) {
    TempDir dir;
    writeFile(dir / "a/PLAN.DWG", "drawing");
    std::string forward = dir.path() + "/a/PLAN.DWG";
    // Windows does not tidy a path in the "\\?\" form, so forward slashes and doubled backslashes
    // have to be settled before that prefix goes on.
    EXPECT_TRUE(platform::plainFileExists(forward));
    EXPECT_TRUE(platform::pathExists(dir.path() + "\\a\\\\PLAN.DWG"));
}

// Copies `source` to `target` over and over in a child program, and ends it
// once `ready` holds or a moment has passed.
void copyInChildAndEnd(const std::string& source, const std::string& target, const std::function<bool()>& ready) {
    // Its destructor ends the process and waits for it, so nothing is still writing when the
    // caller reads the target.
    win32_test::ChildProgram child({"copy", source, target});
    for (int wait = 0; wait < 10000 && !ready(); ++wait) Sleep(1);
}

TEST(Win32CopyFile, AnEndedCopyLeavesTheEarlierBackupOrTheWholeCopy) {
    TempDir dir;
    const std::string source = dir / "BIG.DWG";
    const std::string target = dir / "dst/BIG.DWG";
    // 32 MiB, large enough for a poll with millisecond sleeps to find a copy half written.
    const std::string content(32 << 20, 'n');
    writeFile(source, content);
    const auto sizeOf = [](const std::string& path) {
        std::error_code error;
        const auto size = std::filesystem::file_size(test_support::hostPath(path), error);
        return error ? 0 : size;
    };
    // A temporary that disappears between the listing and the size query counts as size 0, and the
    // next poll looks again.
    const auto writing = [&] {
        const std::vector<std::string> temporaries = test_support::temporariesUnder(dir / "dst");
        return !temporaries.empty() && sizeOf(temporaries[0]) > 0;
    };
    // Ended while the first copy is written, then while a later one is.
    const std::vector<std::function<bool()>> moments = {writing,
                                                        [&] { return sizeOf(target) == content.size() && writing(); }};
    for (std::size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE(i);
        // Put back each round: the second moment takes a full-sized target as proof that this
        // round's first copy is finished, which a whole copy left by the round before would fake.
        writeFile(target, "earlier backup");
        copyInChildAndEnd(source, target, moments[i]);
        const std::string after = readFile(target);
        EXPECT_TRUE(after == "earlier backup" || after == content) << "a partial file under the target's name";
    }
    // The ended writers' temporaries are no one's now: the next run clears them.
    platform::removeStaleTemporaries(dir / "dst");
    EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{});
    platform::copyFile(source, target);
    EXPECT_EQ(readFile(target), content);
}

TEST(Win32CopyFile, ASourceAnotherProgramHoldsWithoutSharingFailsAndTheEarlierCopyStands) {
    TempDir dir;
    writeFile(dir / "PLAN.DWG", "drawing");
    writeFile(dir / "dst/PLAN.DWG", "earlier backup");
    // Share mode 0 refuses every other open of the file until this handle is closed.
    const HANDLE held = CreateFileW(platform::systemPath(dir / "PLAN.DWG").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        platform::copyFile(dir / "PLAN.DWG", dir / "dst/PLAN.DWG");
        ADD_FAILURE() << "copied a file held without sharing";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.number(), ERROR_SHARING_VIOLATION) << failure.what();
        // The failure names the source, the file that could not be opened, and not the target.
        EXPECT_EQ(failure.path(), dir / "PLAN.DWG");
    }
    // Closed before TempDir goes, as Windows will not delete a file held open this way.
    CloseHandle(held);
    EXPECT_EQ(readFile(dir / "dst/PLAN.DWG"), "earlier backup");
    EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{});
}

}  // namespace
