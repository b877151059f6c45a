#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/program_starter.h"
#include "platform/text_file.h"
#include "tests/platform/win32/child_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

TEST(Win32FileLock, HasOneHolderAtATimeAndAnEndedHolderHoldsNothing) {
    TempDir dir;
    const std::string lock = dir / "velmora.lck";
    {
        std::optional<platform::FileLock> held = platform::FileLock::tryAcquire(lock);
        ASSERT_TRUE(held);
        EXPECT_FALSE(platform::FileLock::tryAcquire(lock)) << "a second holder in this process";
        held.reset();
        EXPECT_TRUE(platform::FileLock::tryAcquire(lock));
    }
    win32_test::ChildProgram holder({"lock", lock, dir / "ready"});
    for (int wait = 0; wait < 10000 && !platform::plainFileExists(dir / "ready"); ++wait) Sleep(1);
    ASSERT_TRUE(platform::plainFileExists(dir / "ready"));
    EXPECT_FALSE(platform::FileLock::tryAcquire(lock)) << "a holder in another process";
    holder.end();
    EXPECT_TRUE(platform::FileLock::tryAcquire(lock));
}

// Removed while held, the lock file would let the next program make a new
// one and lock that: while it is held, it cannot be removed.
TEST(Win32FileLock, ItsFileCannotBeRemovedWhileHeld) {
    TempDir dir;
    const std::string lock = dir / "velmora.lck";
    {
        const std::optional<platform::FileLock> held = platform::FileLock::tryAcquire(lock);
        ASSERT_TRUE(held);
        EXPECT_FALSE(DeleteFileA(lock.c_str()));
        EXPECT_FALSE(MoveFileA(lock.c_str(), (dir / "moved").c_str()));
        EXPECT_FALSE(platform::FileLock::tryAcquire(lock));
    }
    EXPECT_TRUE(DeleteFileA(lock.c_str())) << "once let go";
}

// A program started meanwhile (the log's editor, say) outlives the holder
// but never keeps the file locked.
TEST(Win32FileLock, IsNotInheritedByAStartedProgram) {
    TempDir dir;
    const std::string lock = dir / "velmora.lck";
    {
        const std::optional<platform::FileLock> held = platform::FileLock::tryAcquire(lock);
        ASSERT_TRUE(held);
        platform::hostProgramStarter().start(
            {platform::programFile(platform::programFolder(), "child_program.exe"), "sleep", "1500"});
    }
    EXPECT_TRUE(platform::FileLock::tryAcquire(lock));
}

}  // namespace
