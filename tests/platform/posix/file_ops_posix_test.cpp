#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/folder_chain.h"
#include "platform/posix/same_bytes.h"
#include "platform/process_setup.h"
#include "tests/platform/copy_file_fixture.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/host_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

using copy_file_test::CopyFile;
using test_support::makeFolders;
using test_support::permissionsOf;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

namespace {

// The numbers POSIX gives the refusals that the shared tests check by effect.
TEST(PosixCopyFile, RefusalsCarryTheirErrnoNumbers) {
    TempDir dir;
    writeFile(dir / "PLAN.DWG", "drawing");
    writeFile(dir / "RO.DWG", "earlier");
    ASSERT_EQ(chmod((dir / "RO.DWG").c_str(), 0444), 0);
    test_support::makeFolders(dir / "FOLDER.DWG");
    const auto numberOf = [&](const std::string& source, const std::string& target) {
        try {
            platform::copyFile(source, target);
        } catch (const platform::Failure& failure) {
            return failure.number();
        }
        return 0;
    };
    EXPECT_EQ(numberOf(dir / "PLAN.DWG", dir / "RO.DWG"), EACCES);
    EXPECT_EQ(numberOf(dir / "PLAN.DWG", dir / "FOLDER.DWG"), EISDIR);
    EXPECT_EQ(numberOf(dir / "MISSING.DWG", dir / "NEW.DWG"), ENOENT);
}

// A FIFO or a device put under a listed name must not hold the copy, and
// with it the run, for good.
TEST(PosixCopyFile, AFifoUnderTheSourcesNameIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "PLAN.DWG").c_str(), 0644), 0);
    makeFolders(dir / "dst");
    EXPECT_EQ(test_support::runInChildWithin(10, [&] {
                  try {
                      platform::copyFile(dir / "PLAN.DWG", dir / "dst/PLAN.DWG");
                  } catch (const platform::Failure& failure) {
                      return failure.description() == "Is a FIFO, not a plain file" ? 0 : 2;
                  }
                  return 1;
              }),
              0);
}

// A drawing saved while it is copied (truncated, then written again) would
// give a copy of neither version; the copy starts again instead, and keeps
// the earlier backup when the source never holds still.
TEST_P(CopyFile, IsOfOneVersionOfASourceThatChangesWhileItIsCopied) {
    writeFile(target(), "earlier backup");
    int saves = 0;
    const auto save = [&] { writeFile(source(), "saved " + std::string(static_cast<std::size_t>(++saves), '!')); };

    test_support::runAfterCalls(test_support::HostCall::CopyFileRange, 1, save);
    platform::copyFile(source(), target());
    EXPECT_EQ(readFile(target()), "saved !");

    writeFile(target(), "earlier backup");
    test_support::runAfterCalls(test_support::HostCall::CopyFileRange, 3, save);
    const platform::Failure failure = expectRefused("earlier backup");
    EXPECT_EQ(failure.description(), "The file changed while it was being copied");
    EXPECT_EQ(failure.path(), source());
    EXPECT_FALSE(test_support::hostFaultPending());
}

// Writes `bytes` at `offset` of `path` and puts its modification time back
// as it was, as a program may when it saves.
void writeKeepingItsTime(const std::string& path, off_t offset, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    EXPECT_EQ(futimens(fd, times), 0);
    EXPECT_EQ(close(fd), 0);
}

struct AtRestCase {
    const char* name;
    std::function<void(const std::string& source)> prepare;  // just before the copy
    // What a program saving the source does at each wait of the copy, the
    // first of them 0; `saves` waits in all.
    std::function<void(int wait, const std::string& source)> save;
    int saves;
    std::optional<std::string> copied;  // none: the copy fails, the earlier backup stays
};

// A source changed in the last moments may be in the middle of its save:
// it is copied once it has been left alone, judged by its change time too
// (times put back move it), and watched where its times are ahead of this
// machine's clock (a share's clock), never copied empty or torn.
TEST_P(CopyFile, IsTakenOfASourceAtRest) {
    const auto now = static_cast<long>(time(nullptr));
    const std::vector<AtRestCase> cases = {
        {"CaughtBetweenItsTruncationAndItsWrite", [](const std::string& source) { writeFile(source, ""); },
         [](int, const std::string& source) { writeFile(source, "saved drawing"); }, 1, "saved drawing"},
        {"HalfSavedWithItsTimePutBack",
         [](const std::string& source) {
             writeFile(source, "NEW half|old half");
             test_support::setModificationTime(source, 1000000000);
         },
         [](int, const std::string& source) { writeKeepingItsTime(source, 9, "NEW half"); }, 1,
         "NEW half|NEW half"},
        {"OnAShareWhoseClockIsAhead",
         [now](const std::string& source) {
             writeFile(source, "old half|old half");
             test_support::setModificationTime(source, now + 3600);
         },
         [](int wait, const std::string& source) { writeKeepingItsTime(source, wait * 9, "NEW half"); }, 2,
         "NEW half|NEW half"},
        {"NeverAtRest", [](const std::string&) {},
         [](int wait, const std::string& source) { writeFile(source, "saved " + std::to_string(wait)); }, 1000,
         std::nullopt},
    };
    for (const AtRestCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(target(), "earlier backup");
        c.prepare(source());
        test_support::runAfterCalls(test_support::HostCall::Sleep, c.saves,
                                    [&, wait = 0]() mutable { c.save(wait++, source()); });
        if (c.copied) {
            platform::copyFile(source(), target());
            EXPECT_EQ(readFile(target()), *c.copied);
            EXPECT_FALSE(test_support::hostFaultPending());
        } else {
            EXPECT_EQ(expectRefused("earlier backup").description(), "The file was still being written");
        }
        test_support::runAfterCalls(test_support::HostCall::Sleep, 0, {});
    }
}

// A program of its own that writes a file through a shared mapping of its
// bytes from `from` to its end, all one letter, on command. Its pages are
// written once first (with the letter they hold), so its later writes move
// no time until they are written back.
class MappedWriter {
public:
    MappedWriter(const std::string& path, std::size_t size, std::size_t from) {
        if (pipe(commands_) != 0 || pipe(answers_) != 0) throw std::runtime_error("no pipe");
        writer_ = fork();
        if (writer_ < 0) throw std::runtime_error("no child");
        if (writer_ == 0) {
            close(commands_[1]);
            close(answers_[0]);
            const int fd = open(path.c_str(), O_RDWR);
            char* const bytes = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            if (bytes == MAP_FAILED) _exit(1);
            std::memset(bytes + from, bytes[from], size - from);
            for (char letter = 0;;) {
                if (::write(answers_[1], "!", 1) != 1 || read(commands_[0], &letter, 1) != 1) _exit(0);
                std::memset(bytes + from, letter, size - from);
            }
        }
        close(commands_[0]);
        close(answers_[1]);
        awaitAnswer();  // mapped and written once
    }

    ~MappedWriter() {
        close(commands_[1]);
        EXPECT_EQ(test_support::exitCodeOf(writer_), 0);
        close(answers_[0]);
    }

    MappedWriter(const MappedWriter&) = delete;
    MappedWriter& operator=(const MappedWriter&) = delete;

    // The bytes become `letter`, written whole before it returns.
    void write(char letter) {
        ASSERT_EQ(::write(commands_[1], &letter, 1), 1);
        awaitAnswer();
    }

private:
    void awaitAnswer() {
        char answer = 0;
        ASSERT_EQ(read(answers_[0], &answer, 1), 1);
    }

    int commands_[2]{};
    int answers_[2]{};
    pid_t writer_ = -1;
};

// Writes through a shared mapping move no time until their pages are
// written back: the copy is compared with the source, made again when it
// mixes versions, and fails when every try does.
TEST_P(CopyFile, FindsWritesThroughAMappingThatMoveNoTime) {
    constexpr std::size_t kSize = 300000;
    writeFile(source(), std::string(kSize, 'a'));
    MappedWriter writer(source(), kSize, 0);
    char letter = 'a';
    // Each `call` is followed by a new version, written whole before the
    // copy goes on: a call of the kernel's copy, or a read of the check.
    const auto newVersionAfter = [&](test_support::HostCall call, int calls) {
        test_support::runAfterCalls(call, calls, [&] { writer.write(++letter); });
    };
    // Copied in the kernel, the copy is read back; through the buffer (a
    // target on another file system), what was written is known by its
    // digest.
    for (const bool throughBuffer : {false, true}) {
        SCOPED_TRACE(throughBuffer ? "through the buffer" : "in the kernel");
        const test_support::HostCall during =
            throughBuffer ? test_support::HostCall::Pread : test_support::HostCall::CopyFileRange;
        const test_support::ShortTransfers shortCalls(64 * 1024);  // several calls a try
        ASSERT_EQ(unlink(target().c_str()) == 0 || errno == ENOENT, true);
        if (throughBuffer) test_support::failNextCall(test_support::HostCall::CopyFileRange, EXDEV);
        newVersionAfter(during, 1);
        platform::copyFile(source(), target());
        EXPECT_EQ(readFile(target()), std::string(kSize, letter));
        // A folder the kernel refused to copy into takes the buffer's copies
        // from then on.
        writeFile(target(), "earlier backup");
        newVersionAfter(during, 1000);
        EXPECT_EQ(expectRefused("earlier backup").description(), "The file changed while it was being copied");
        test_support::runAfterCalls(during, 0, {});
        EXPECT_FALSE(test_support::hostFaultPending());
    }
}

// A large copy is read back in shares on threads of their own, and, with
// the early write back, while the write back is started: a write to its last
// byte alone, made once the kernel has copied it, is still found, and the
// copy made again.
TEST_P(CopyFile, AWriteToTheLastShareOfALargeCopyIsFound) {
    const std::size_t size = 3 * static_cast<std::size_t>(platform::kSameBytesShare) + 12345;
    writeFile(source(), std::string(size, 'a'));
    MappedWriter writer(source(), size, size - 1);
    char letter = 'a';
    for (const platform::WriteBack writeBack : {platform::WriteBack::WithFlush, platform::WriteBack::Early}) {
        SCOPED_TRACE(writeBack == platform::WriteBack::Early ? "with the early write back" : "left to the flush");
        ASSERT_EQ(unlink(target().c_str()) == 0 || errno == ENOENT, true);
        test_support::runAfterCalls(test_support::HostCall::CopyFileRange, 1, [&] { writer.write(++letter); });
        platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, writeBack);
        EXPECT_FALSE(test_support::hostFaultPending());
        std::string copied = readFile(target());
        ASSERT_EQ(copied.size(), size);
        EXPECT_EQ(copied.back(), letter);
        copied.pop_back();
        EXPECT_EQ(copied.find_first_not_of('a'), std::string::npos);
    }
    // With no thread to be had, the worker checks the copy itself.
    if (!test_support::canActAsOtherUsers()) GTEST_SKIP() << "a process limit binds only another user than root";
    for (const std::string& own : {dir.path(), dir / "src", dir / "dst", source()}) {
        test_support::giveTo(own, test_support::kOtherUser);
    }
    const std::string alone = dir / "dst/ALONE.DWG";
    const int code = test_support::runAs(test_support::kOtherUser, [&] {
        if (!test_support::withNoThreadToBeHad()) return 4;
        platform::copyFile(source(), alone, platform::TargetFolder::MayHoldTarget, platform::WriteBack::Early);
        return readFile(alone) == readFile(source()) ? 0 : 5;
    });
    ASSERT_NE(code, 4) << "a thread could still be started";
    EXPECT_EQ(code, 0);
}

// The host may move fewer bytes than asked in any call; none of those is
// the end of the file, in the kernel's copy or through the buffer.
TEST_P(CopyFile, ShortTransfersStillCopyEveryByte) {
    std::string drawing;
    for (int i = 0; drawing.size() < 300000; ++i) drawing += std::to_string(i * 7919) + ",";
    writeFile(source(), drawing);
    for (const bool throughBuffer : {false, true}) {
        SCOPED_TRACE(throughBuffer ? "through the buffer" : "in the kernel");
        ASSERT_EQ(unlink(target().c_str()) == 0 || errno == ENOENT, true);
        if (throughBuffer) test_support::failNextCall(test_support::HostCall::CopyFileRange, EXDEV);
        {
            const test_support::ShortTransfers shortCalls(4093);
            platform::copyFile(source(), target());
        }
        EXPECT_FALSE(test_support::hostFaultPending());
        EXPECT_EQ(readFile(target()), drawing);
    }
}

// A file system may answer 0 to the kernel's copy before the end of a file
// (FUSE, network shares): the copy goes on through the buffer, never taking
// that for the end and filling the rest with zeros.
TEST_P(CopyFile, AKernelCopyThatStopsShortGoesOnThroughTheBuffer) {
    std::string drawing;
    for (int i = 0; drawing.size() < 300000; ++i) drawing += std::to_string(i * 7919) + ",";
    writeFile(source(), drawing);
    {
        const test_support::ShortTransfers shortCalls(4096);
        test_support::runAfterCalls(test_support::HostCall::CopyFileRange, 1,
                                    [] { test_support::answerNothingOnNextCopyFileRange(); });
        platform::copyFile(source(), target());
    }
    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_EQ(readFile(target()), drawing);
}

// Written by its writer alone until it has its bits: a temporary with a name
// has the copy's bits from the start where they let no one else write (as
// under the umask 022), which saves a chmod, else it is made for its writer
// alone; one with no name (which nobody else can open) may have the copy's
// bits from the start.
TEST_P(CopyFile, TheTemporaryHasTheCopysBitsWhereNoOneElseMayWriteIt) {
    const test_support::ScopedUmask desktops(022);
    ASSERT_EQ(chmod(source().c_str(), 0664), 0);
    const test_support::CreationModes modes;
    platform::copyFile(source(), target());  // a new name
    writeFile(source(), "changed drawing");
    platform::copyFile(source(), target());  // a replacement
    int temporaries = 0;
    for (const test_support::CreationModes::Creation& file : modes.files()) {
        if (file.path.find("/dst") == std::string::npos) continue;
        ++temporaries;
        EXPECT_EQ(file.mode, 0644u) << file.path;
    }
    EXPECT_EQ(temporaries, 2);
    EXPECT_EQ(permissionsOf(target()), 0644);
}

// A new target and a replaced one take different ways to their name; a copy
// cut short must leave neither a partial file under it nor a temporary.
TEST_P(CopyFile, AWriteLimitLeavesTheEarlierCopyOrNoFile) {
    writeFile(source(), std::string(256 * 1024, 'n'));
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "replacing an earlier copy" : "new target");
        if (earlier) writeFile(target(), "earlier backup");
        const int code = test_support::runInChild([&] {
            test_support::limitFileSize(64 * 1024);
            platform::prepareProcess();
            try {
                platform::copyFile(source(), target());
            } catch (const platform::Failure& failure) {
                return failure.number() == EFBIG ? 0 : 1;
            }
            return 2;
        });
        EXPECT_EQ(code, 0);
        if (earlier) {
            EXPECT_EQ(readFile(target()), "earlier backup");
            ASSERT_EQ(unlink(target().c_str()), 0);
        } else {
            EXPECT_FALSE(platform::pathExists(target()));
        }
    }
}

// The close can be the first report of a lost write: the copy then fails
// and never stands under the name.
TEST_P(CopyFile, AFailedCloseLeavesTheEarlierCopyOrNoFile) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "replacing an earlier copy" : "new target");
        if (earlier) writeFile(target(), "earlier backup");
        test_support::failNextCall(test_support::HostCall::Close, ENOSPC);
        if (earlier) {
            EXPECT_EQ(expectRefused("earlier backup").number(), ENOSPC);
            ASSERT_EQ(unlink(target().c_str()), 0);
        } else {
            EXPECT_THROW(platform::copyFile(source(), target()), platform::Failure);
            EXPECT_FALSE(platform::pathExists(target()));
        }
        EXPECT_FALSE(test_support::hostFaultPending());
    }
}

struct ModeCase {
    const char* what;
    mode_t source;
    std::optional<mode_t> earlierCopy;
    mode_t copy;
    platform::TargetFolder folder = platform::TargetFolder::MayHoldTarget;
};

// Under the usual umask, which narrows a copy as it narrows any file the
// user makes, and never widens one.
TEST_P(CopyFile, TakesTheSourcesBitsAndKeepsAnEarlierCopyAsClosedAsItWas) {
    const test_support::ScopedUmask umask(022);
    const platform::TargetFolder thoughtNew = platform::TargetFolder::JustCreated;
    for (const ModeCase& c : {
             ModeCase{"private source", 0600, std::nullopt, 0600},
             ModeCase{"source its group may read", 0640, std::nullopt, 0640},
             ModeCase{"source anyone may write: no wider than the umask lets", 0666, std::nullopt, 0644},
             ModeCase{"source anyone may run", 0777, std::nullopt, 0755},
             ModeCase{"read-only source: the copy stays replaceable", 0440, std::nullopt, 0640},
             ModeCase{"earlier copy made private", 0644, 0600, 0600},
             ModeCase{"earlier copy made private, in a folder thought new", 0644, 0600, 0600, thoughtNew},
             ModeCase{"earlier copy wider than the source", 0600, 0644, 0600},
         }) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(source().c_str(), c.source), 0);
        if (c.earlierCopy) {
            writeFile(target(), "earlier backup");
            ASSERT_EQ(chmod(target().c_str(), *c.earlierCopy), 0);
        }
        platform::copyFile(source(), target(), c.folder);
        EXPECT_EQ(permissionsOf(target()), static_cast<int>(c.copy));
        EXPECT_EQ(readFile(target()), "new drawing");
        ASSERT_EQ(unlink(target().c_str()), 0);
    }
}

// A file of `size` bytes that holds data only in the 4 KiB blocks at
// `dataAt`, each filled with bytes of its own.
void writeSparseFile(const std::string& path, off_t size, std::initializer_list<off_t> dataAt) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    char fill = 'a';
    for (const off_t offset : dataAt) {
        const std::string block(4096, fill++);
        ASSERT_EQ(pwrite(fd, block.data(), block.size(), offset), static_cast<ssize_t>(block.size()));
    }
    ASSERT_EQ(close(fd), 0);
}

off_t allocatedBytes(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return static_cast<off_t>(st.st_blocks) * 512;
}

// Whether two files hold the same bytes, read a piece at a time: a sparse
// file's holes read as zeros, and there are many of them.
bool sameBytes(const std::string& a, const std::string& b) {
    const int fa = open(a.c_str(), O_RDONLY);
    const int fb = open(b.c_str(), O_RDONLY);
    std::vector<char> pa(1 << 20), pb(1 << 20);
    bool same = fa >= 0 && fb >= 0;
    while (same) {
        const ssize_t na = read(fa, pa.data(), pa.size());
        const ssize_t nb = read(fb, pb.data(), pb.size());
        same = na == nb && na >= 0 && std::equal(pa.begin(), pa.begin() + std::max<ssize_t>(na, 0), pb.begin());
        if (na <= 0) break;
    }
    if (fa >= 0) close(fa);
    if (fb >= 0) close(fb);
    return same;
}

struct SparseCase {
    const char* what;
    std::initializer_list<off_t> dataAt;
};

TEST_P(CopyFile, ASparseSourceStaysSparseWithItsBytesEqual) {
    constexpr off_t kSize = 64 << 20;
    // Refused once, the kernel's copy is not tried in that folder again.
    bool refused = false;
    for (const bool inKernel : {true, false}) {
        for (const SparseCase& c : {
                 SparseCase{"data at the start, in the middle and at the end", {0, kSize / 2, kSize - 4096}},
                 SparseCase{"data at the start, a hole to the end", {0}},
                 SparseCase{"all hole", {}},
             }) {
            if (!inKernel && c.dataAt.size() == 0) continue;  // nothing to copy either way
            SCOPED_TRACE(std::string(c.what) + (inKernel ? ", copied in the kernel" : ", across file systems"));
            writeSparseFile(source(), kSize, c.dataAt);
            if (allocatedBytes(source()) >= kSize / 64) GTEST_SKIP() << "this file system keeps no holes";
            if (!inKernel && !refused) {
                test_support::failNextCall(test_support::HostCall::CopyFileRange, EXDEV);
                refused = true;
            }
            platform::copyFile(source(), target());
            EXPECT_FALSE(test_support::hostFaultPending());
            EXPECT_LT(allocatedBytes(target()), kSize / 64);
            EXPECT_TRUE(sameBytes(target(), source()));
        }
    }
}

TEST_P(CopyFile, ACopyIntoAnotherFileSystemGoesThroughABufferWithItsBytesEqual) {
    std::string drawing(1 << 20, '\0');
    for (std::size_t i = 0; i < drawing.size(); ++i) drawing[i] = static_cast<char>(i * 7 + i / 4096);
    writeFile(source(), drawing);
    test_support::failNextCall(test_support::HostCall::CopyFileRange, EXDEV);
    platform::copyFile(source(), target());
    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_TRUE(sameBytes(target(), source()));
}

// A network drive answers each refused call with a round trip: the kernel's
// copy refused into a folder is not tried there again, though it still is
// into another.
TEST_P(CopyFile, AKernelCopyRefusedIntoAFolderIsNotTriedThereAgain) {
    test_support::failNextCall(test_support::HostCall::CopyFileRange, EXDEV);
    platform::copyFile(source(), target());
    EXPECT_FALSE(test_support::hostFaultPending());
    bool tried = false;
    test_support::runAfterCalls(test_support::HostCall::CopyFileRange, 1, [&] { tried = true; });
    platform::copyFile(source(), dir / "dst/OTHER.DWG");
    EXPECT_FALSE(tried);
    EXPECT_EQ(readFile(dir / "dst/OTHER.DWG"), "new drawing");
    makeFolders(dir / "elsewhere");
    platform::copyFile(source(), dir / "elsewhere/PLAN.DWG");
    EXPECT_TRUE(tried);
}

// An early write back that the host refuses for an error already known
// fails the copy as a failed write would; one the file system cannot start
// is left to the flush.
TEST_P(CopyFile, EarlyWriteBackFailsTheCopyOnlyForAnError) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "replacing an earlier copy" : "new target");
        if (earlier) writeFile(target(), "earlier backup");
        test_support::failNextCall(test_support::HostCall::SyncFileRange, ENOSPC);
        try {
            platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, platform::WriteBack::Early);
            ADD_FAILURE() << "copy succeeded";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.number(), ENOSPC) << failure.what();
        }
        if (earlier) {
            EXPECT_EQ(readFile(target()), "earlier backup");
        } else {
            EXPECT_FALSE(platform::pathExists(target()));
        }

        test_support::failNextCall(test_support::HostCall::SyncFileRange, EINVAL);
        platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, platform::WriteBack::Early);
        EXPECT_EQ(readFile(target()), "new drawing");
        EXPECT_EQ(test_support::modificationTime(target()), 1000000000);
        EXPECT_FALSE(test_support::hostFaultPending());
        ASSERT_EQ(unlink(target().c_str()), 0);
    }
}

// An early write back only starts the device's work: it asks for the whole
// copy once all of it is written, and waits neither before nor after, or
// each copy would wait for the device as a sync does. A copy left to the
// flush, and a backup that holds its source already, ask for none.
TEST_P(CopyFile, EarlyWriteBackStartsTheWholeCopyWithoutWaiting) {
    const std::string drawing(3 * 128 * 1024 + 5, 'd');
    writeFile(source(), drawing);
    test_support::setModificationTime(source(), 1000000000);
    const test_support::WriteBackRequests recorded;
    platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, platform::WriteBack::WithFlush);
    platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, platform::WriteBack::Early);
    EXPECT_TRUE(recorded.requests().empty());

    writeFile(source(), drawing + "more");
    test_support::setModificationTime(source(), 1000000000);
    platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, platform::WriteBack::Early);
    ASSERT_EQ(unlink(target().c_str()), 0);
    platform::copyFile(source(), target(), platform::TargetFolder::MayHoldTarget, platform::WriteBack::Early);

    const std::vector<test_support::WriteBackRequests::Request> requests = recorded.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const test_support::WriteBackRequests::Request& request : requests) {
        EXPECT_EQ(request.fileSize, static_cast<long long>(drawing.size() + 4));
        EXPECT_EQ(request.offset, 0);
        EXPECT_EQ(request.count, 0);  // to the end of the file
        EXPECT_EQ(request.flags, unsigned{SYNC_FILE_RANGE_WRITE});
    }
    EXPECT_EQ(readFile(target()), drawing + "more");
}

// The set-id bits of a model would act for the new folder's owner; a set
// group bit from its parent is the target's own rule and stays.
TEST(FileOps, AFolderTakesItsModelsBitsButNoSetIdBitOfIt) {
    const test_support::ScopedUmask umask(022);
    TempDir dir;
    makeFolders(dir / "model");
    ASSERT_EQ(chmod((dir / "model").c_str(), 07750), 0);
    makeFolders(dir / "shared");
    ASSERT_EQ(chmod((dir / "shared").c_str(), 02755), 0);

    platform::createFolder(dir / "copy", dir / "model");
    EXPECT_EQ(permissionsOf(dir / "copy"), 01750);
    platform::createFolder(dir / "shared/copy", dir / "model");
    EXPECT_EQ(permissionsOf(dir / "shared/copy"), 03750);
    ASSERT_EQ(chmod((dir / "model").c_str(), 0500), 0);
    platform::createFolder(dir / "private", dir / "model");
    EXPECT_EQ(permissionsOf(dir / "private"), 0700) << "its owner can still fill it";
    platform::createFolder(dir / "plain", dir / "gone");
    EXPECT_EQ(permissionsOf(dir / "plain"), 0755);
}

}  // namespace
