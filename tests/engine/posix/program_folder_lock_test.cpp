#include "engine/program_folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/program_starter.h"
#include "tests/support/child.h"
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

}  // namespace
