// A finished file takes its name on file systems that lack one or more of
// the ways to give it one, each played by the wrapped host calls.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/file_ops.h"
#include "tests/support/host_faults.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::Capability;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

struct FileSystemCase {
    const char* name;
    std::vector<Capability> missing;
    // The refused calls the first file meets, and no later one: each way
    // (and the setting of bits) is tried once.
    int refusals;
};

void PrintTo(const FileSystemCase& c, std::ostream* os) { *os << c.name; }

const FileSystemCase kFileSystems[] = {
    {"AllWays", {}, 0},
    {"NoUnnamedFiles", {Capability::UnnamedFiles}, 1},
    {"NoUnnamedFilesNorNoReplaceRename", {Capability::UnnamedFiles, Capability::NoReplaceRename}, 2},
    {"NoNoReplaceRename", {Capability::NoReplaceRename}, 0},
    {"NoDescriptorLinks", {Capability::DescriptorLinks}, 1},
    {"NoLinksNorNoReplaceRename", {Capability::Links, Capability::NoReplaceRename}, 3},
    // Made with the copy's bits here, so no chmod is asked (a FAT drive's
    // own bits differ, and the first chmod there is refused).
    {"NoLinksNorNoReplaceRenameNorBits",
     {Capability::Links, Capability::NoReplaceRename, Capability::PermissionBits},
     3},
    // An SMB share: a file takes its name, or goes, only once it is closed.
    {"NoLinksNorNoReplaceRenameNorMovingOpenFiles",
     {Capability::Links, Capability::NoReplaceRename, Capability::MovingOpenFiles},
     4},
    // A FUSE drive (sshfs): a temporary name goes once its file is closed,
    // else the drive keeps it under a hidden name until then.
    {"NoUnnamedFilesNorNoReplaceRenameNorRemovingOpenFiles",
     {Capability::UnnamedFiles, Capability::NoReplaceRename, Capability::RemovingOpenFiles},
     2},
    // A share whose server narrows the bits a file is made with.
    {"NoUnnamedFilesNorCreationBits", {Capability::UnnamedFiles, Capability::CreationBits}, 1},
    // An SMB share: it takes bits and shows its own, so the first file tells
    // that no bits are kept there, and no later one is given any.
    {"NoUnnamedFilesNorCreationBitsNorKeepingBits",
     {Capability::UnnamedFiles, Capability::CreationBits, Capability::KeepingBits},
     2},
};

class Placement : public testing::TestWithParam<FileSystemCase> {
protected:
    void SetUp() override { test_support::makeFolders(dir / "dst"); }
    TempDir dir;
    // Declared after dir, so it is destroyed first and the folder outlives it. SetUp runs after
    // both are built, so dst is made with the capabilities already missing.
    test_support::WithoutCapabilities fileSystem{GetParam().missing};
};

TEST_P(Placement, NewNamesAndReplacementsLandWholeAndEachRefusalIsMetOnce) {
    const auto& missing = GetParam().missing;
    const bool bitsKept = std::count(missing.begin(), missing.end(), Capability::PermissionBits) == 0 &&
                          std::count(missing.begin(), missing.end(), Capability::KeepingBits) == 0;
    for (int i = 0; i < 6; ++i) {
        const std::string source = dir / ("src/" + std::to_string(i) + ".dwg");
        writeFile(source, "drawing " + std::to_string(i));
        ASSERT_EQ(chmod(source.c_str(), 0640), 0);
        platform::copyFile(source, dir / ("dst/" + std::to_string(i) + ".dwg"));
    }
    EXPECT_EQ(fileSystem.refusedCalls(), GetParam().refusals);
    writeFile(dir / "src/0.dwg", "changed");
    platform::copyFile(dir / "src/0.dwg", dir / "dst/0.dwg");

    EXPECT_EQ(readFile(dir / "dst/0.dwg"), "changed");
    EXPECT_EQ(readFile(dir / "dst/5.dwg"), "drawing 5");
    if (bitsKept) {
        EXPECT_EQ(test_support::permissionsOf(dir / "dst/5.dwg"), 0640);
    }
    EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{});
}

TEST_P(Placement, ANewNameFoundTakenIsLeftAsItIs) {
    const std::string target = dir / "PLAN.DWG";
    {
        // The inner scope ends the first writer before the second one opens, so the second meets a
        // finished file under the name.
        platform::AtomicFile first(target, platform::AtomicFile::Expected::NewName);
        first.write("first", 5);
        ASSERT_TRUE(first.commitAsNewName());
    }
    platform::AtomicFile second(target, platform::AtomicFile::Expected::NewName);
    second.write("second", 6);
    // A taken name is reported by a false return, not by an exception, and the writer keeps its
    // content: commitReplacing below puts the same six bytes in place without a second write.
    EXPECT_FALSE(second.commitAsNewName());
    EXPECT_EQ(readFile(target), "first");
    second.commitReplacing();
    EXPECT_EQ(readFile(target), "second");
    EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{});
}

// A temporary given up, its name taken or not, goes with its writer.
TEST_P(Placement, AFileGivenUpLeavesNoTemporary) {
    const std::string target = dir / "dst/PLAN.DWG";
    for (const auto expected : {platform::AtomicFile::Expected::NewName, platform::AtomicFile::Expected::Replacing}) {
        platform::AtomicFile file(target, expected);
        file.write("part", 4);
    }
    EXPECT_EQ(test_support::temporariesUnder(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(FileSystems, Placement, testing::ValuesIn(kFileSystems),
                         [](const testing::TestParamInfo<FileSystemCase>& info) { return info.param.name; });

// Where the kernel links no descriptor itself, an unnamed file takes its
// name through /proc: through the table of open files of the thread that
// holds it, which for a worker with a table of its own is not the process's.
TEST(Placement, AnUnnamedFileIsLinkedThroughItsOwnThreadsTable) {
    TempDir dir;
    test_support::makeFolders(dir / "dst");
    platform::forgetPlacementRefusals();
    test_support::WithoutCapabilities kernel{{Capability::DescriptorLinks}};
    std::thread worker([&] {
        ASSERT_EQ(unshare(CLONE_FILES), 0);
        try {
            platform::AtomicFile file(dir / "dst/PLAN.DWG", platform::AtomicFile::Expected::NewName);
            file.write("drawing", 7);
            EXPECT_TRUE(file.commitAsNewName());
        } catch (const platform::Failure& failure) {
            ADD_FAILURE() << failure.message();
        }
    });
    worker.join();
    EXPECT_EQ(kernel.refusedCalls(), 1) << "the descriptor's own link was tried";
    EXPECT_EQ(readFile(dir / "dst/PLAN.DWG"), "drawing");
}

// A server that keeps whole seconds (SFTP) cuts the time a copy is given;
// the time it keeps is the copy's time at that server's step, and is not
// given again after the rename, which would cost a round trip per file.
TEST(Placement, ATimeCutToTheTargetsStepIsGivenOnce) {
    TempDir dir;
    test_support::makeFolders(dir / "dst");
    const std::string source = dir / "src/PLAN.DWG";
    writeFile(source, "drawing");
    const struct timespec times[2] = {{1'700'000'000, 250'000'000}, {1'700'000'000, 123'456'789}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    test_support::WithoutCapabilities share{{Capability::UnnamedFiles, Capability::NoReplaceRename, Capability::FineTimes}};
    const int refusedBefore = share.refusedCalls();
    platform::copyFile(source, dir / "dst/PLAN.DWG");  // a new name
    EXPECT_EQ(share.refusedCalls() - refusedBefore, 3) << "the unnamed file, the rename, one time cut";
    writeFile(dir / "dst/PLAN.DWG", "an older drawing");
    platform::copyFile(source, dir / "dst/PLAN.DWG");  // a replacement
    EXPECT_EQ(share.refusedCalls() - refusedBefore, 4) << "one time cut more";
    struct stat backup {};
    ASSERT_EQ(stat((dir / "dst/PLAN.DWG").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_mtim.tv_sec, 1'700'000'000);
    EXPECT_EQ(backup.st_mtim.tv_nsec, 0);
    EXPECT_EQ(readFile(dir / "dst/PLAN.DWG"), "drawing");
}

// A drive whose renames give a file the moment of the rename (smbnetfs,
// fusefat) has the copy's time given again after the rename; once that is
// known, the time is given after the rename alone, one call per copy.
TEST(Placement, ATimeThatARenameMovesIsGivenAfterTheRenameAlone) {
    TempDir dir;
    test_support::makeFolders(dir / "dst");
    const struct timespec times[2] = {{1'700'000'000, 250'000'000}, {1'700'000'000, 123'456'789}};
    for (const char* name : {"A.DWG", "B.DWG", "C.DWG"}) {
        writeFile(dir / "src/" + name, name);
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / "src/" + name).c_str(), times, 0), 0);
    }
    // Each time given counts, since its fraction is cut.
    test_support::WithoutCapabilities share{
        {Capability::Links, Capability::NoReplaceRename, Capability::FineTimes, Capability::TimesThroughRenames}};
    const int refusedBefore = share.refusedCalls();
    for (const char* name : {"A.DWG", "B.DWG", "C.DWG"}) platform::copyFile(dir / "src/" + name, dir / "dst/" + name);
    EXPECT_EQ(share.refusedCalls() - refusedBefore, 3 + 2 + 1 + 1)
        << "the unnamed file, the two ways to a new name; the first copy's time twice, the others' once";
    writeFile(dir / "dst/A.DWG", "an older drawing");
    platform::copyFile(dir / "src/A.DWG", dir / "dst/A.DWG");
    EXPECT_EQ(share.refusedCalls() - refusedBefore, 8) << "the replacement's time once";
    for (const char* name : {"A.DWG", "B.DWG", "C.DWG"}) {
        struct stat backup {};
        ASSERT_EQ(stat((dir / "dst/" + name).c_str(), &backup), 0);
        EXPECT_EQ(backup.st_mtim.tv_sec, 1'700'000'000) << name;
        EXPECT_EQ(backup.st_mtim.tv_nsec, 0) << name;
        EXPECT_EQ(readFile(dir / "dst/" + name), name);
    }
}

// A new run learns afresh: a drive plugged in since may have every way.
TEST(Placement, EachRunForgetsWhatWasRefused) {
    TempDir dir;
    writeFile(dir / "src/PLAN.DWG", "drawing");
    test_support::makeFolders(dir / "dst");
    test_support::WithoutCapabilities fileSystem{{Capability::UnnamedFiles}};
    platform::copyFile(dir / "src/PLAN.DWG", dir / "dst/A.DWG");
    platform::copyFile(dir / "src/PLAN.DWG", dir / "dst/B.DWG");
    // Copy A meets the refusal and B goes by what A learned, so the count is 1. Once that is
    // forgotten, C tries the unnamed file again and brings it to 2.
    EXPECT_EQ(fileSystem.refusedCalls(), 1);
    platform::forgetPlacementRefusals();
    platform::copyFile(dir / "src/PLAN.DWG", dir / "dst/C.DWG");
    EXPECT_EQ(fileSystem.refusedCalls(), 2);
}

}  // namespace
