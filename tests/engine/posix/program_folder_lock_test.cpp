#include "engine/program_folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/program_starter.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

TEST(ProgramFolderLock, HasOneHolderAtATime) {
    TempDir program;
    std::optional<platform::FileLock> held = engine::lockProgramFolder(program.path());
    ASSERT_TRUE(held);

    EXPECT_FALSE(engine::lockProgramFolder(program.path())) << "a second holder in this process";
    EXPECT_EQ(test_support::runInChild([&] { return engine::lockProgramFolder(program.path()) ? 1 : 0; }), 0)
        << "a second holder in another process";
    TempDir other;
    EXPECT_TRUE(engine::lockProgramFolder(other.path())) << "another program folder";

    held.reset();
    EXPECT_TRUE(engine::lockProgramFolder(program.path()));
}

TEST(ProgramFolderLock, AKilledHolderHoldsNothing) {
    TempDir program;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const std::optional<platform::FileLock> held = engine::lockProgramFolder(program.path());
        const char taken = held ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    EXPECT_EQ(taken, 'y');
    EXPECT_FALSE(engine::lockProgramFolder(program.path()));

    ASSERT_EQ(kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);

    EXPECT_TRUE(engine::lockProgramFolder(program.path()));
}

// A program started meanwhile (the log's editor, say) outlives the holder
// but never keeps the folder locked.
TEST(ProgramFolderLock, IsNotInheritedByAStartedProgram) {
    TempDir program;
    {
        const std::optional<platform::FileLock> held = engine::lockProgramFolder(program.path());
        ASSERT_TRUE(held);
        platform::hostProgramStarter().start({"sleep", "1"});
    }
    EXPECT_TRUE(engine::lockProgramFolder(program.path()));
}

// The lock file removed while it is held, or replaced by another file:
// neither lets a second program in, here or in another process.
TEST(ProgramFolderLock, HoldsWhenItsFileIsRemovedOrReplaced) {
    TempDir program;
    const std::string lockFile = program / engine::kLockFile;
    const std::optional<platform::FileLock> held = engine::lockProgramFolder(program.path());
    ASSERT_TRUE(held);
    const auto secondHolder = [&] {
        EXPECT_FALSE(engine::lockProgramFolder(program.path())) << "a second holder in this process";
        EXPECT_EQ(test_support::runInChild([&] { return engine::lockProgramFolder(program.path()) ? 1 : 0; }), 0)
            << "a second holder in another process";
    };
    ASSERT_EQ(unlink(lockFile.c_str()), 0);
    secondHolder();
    test_support::writeFile(program / "other", "");
    ASSERT_EQ(rename((program / "other").c_str(), lockFile.c_str()), 0);
    secondHolder();
}

// Where the folder cannot be locked (a network file system), the file that
// was locked must still be the one under the name: one removed between its
// opening and its locking, and made anew and locked by another, is let go.
TEST(ProgramFolderLock, TakesTheFileUnderTheNameOnceLocked) {
    TempDir program;
    const std::string lockFile = program / engine::kLockFile;
    test_support::writeFile(lockFile, "");
    std::optional<platform::FileLock> other;
    test_support::failNextCall(test_support::HostCall::Flock, EBADF);
    test_support::runBeforeNextFlock([&] {
        unlink(lockFile.c_str());
        other = engine::lockProgramFolder(program.path());
    });
    EXPECT_FALSE(engine::lockProgramFolder(program.path()));
    EXPECT_FALSE(test_support::hostFaultPending());
    EXPECT_TRUE(other) << "the other holder has the file under the name";
}

// A program folder its user may write but not read still has one holder at
// a time, by its file's lock alone.
TEST(ProgramFolderLock, HoldsInAFolderThatCannotBeRead) {
    if (geteuid() != 0) GTEST_SKIP() << "a folder that cannot be read binds only another user than root";
    constexpr uid_t kUser = 65534;
    TempDir program;
    ASSERT_EQ(chown(program.path().c_str(), kUser, kUser), 0);
    ASSERT_EQ(chmod(program.path().c_str(), 0300), 0);
    EXPECT_EQ(test_support::runInChild([&] {
                  if (setresgid(kUser, kUser, kUser) != 0 || setresuid(kUser, kUser, kUser) != 0) return 3;
                  const std::optional<platform::FileLock> held = engine::lockProgramFolder(program.path());
                  if (!held) return 4;
                  return engine::lockProgramFolder(program.path()) ? 5 : 0;
              }),
              0);
    chmod(program.path().c_str(), 0700);
}

// A link where the lock file belongs would have the file made and locked at
// its far end, wherever that is.
TEST(ProgramFolderLock, ALinkedLockFileIsRefusedAndNotFollowed) {
    TempDir program, elsewhere;
    const std::string farEnd = elsewhere / "made-by-the-lock";
    ASSERT_EQ(symlink(farEnd.c_str(), (program / engine::kLockFile).c_str()), 0);
    try {
        engine::lockProgramFolder(program.path());
        ADD_FAILURE() << "a linked lock file was taken";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.message(), "Cannot lock '" + program / engine::kLockFile + "': Is a symbolic link, not a plain file");
    }
    EXPECT_FALSE(platform::pathExists(farEnd));
}

}  // namespace
