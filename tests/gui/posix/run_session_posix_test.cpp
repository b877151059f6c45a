// Start Backup where no thread can be had for the run (`ulimit -u`), set in
// a forked child as a shell starts a program.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/file_ops.h"
#include "tests/support/child.h"
#include "tests/gui/window_fixture.h"
#include "gui/controls/sorted_list_box.h"

namespace gui_test {
namespace {

// The user is told, the program goes on with its window as before the
// click, and input is taken again.
TEST_F(WindowTest, StartBackupWithNoThreadToBeHadIsToldAndTheWindowGoesOn) {
    if (geteuid() != 0) GTEST_SKIP() << "a process limit binds only another user than root, made by root";
    constexpr uid_t kUser = 65534;
    const std::string job = disk / "job";
    const std::string target = disk / "target";
    test_support::writeFile(job + "/PLAN.DWG", "plan");
    writeSelection(target, {job});
    startProgram();
    // Start Backup's run takes the program folder's lock, whose file the
    // other user must be able to make.
    for (const auto& entry : std::filesystem::directory_iterator(programFolder.path())) {
        lchown(entry.path().c_str(), kUser, kUser);
    }
    chown(programFolder.path().c_str(), kUser, kUser);
    const int code = test_support::runInChildWithin(30, [&] {
        const rlimit one{1, 1};
        if (setresgid(kUser, kUser, kUser) != 0 || setresuid(kUser, kUser, kUser) != 0 ||
            setrlimit(RLIMIT_NPROC, &one) != 0) {
            return 3;
        }
        try {
            std::thread([] {}).join();
            return 4;
        } catch (const std::system_error&) {
        }
        click("Form1", "Command1");
        if (messages.shown.size() != 1) return 5;
        const Message& told = messages.shown[0];
        if (told.text != "Cannot start the backup run: Resource temporarily unavailable" ||
            told.icon != gui::MessageIcon::Critical || told.title != "Brisquel Drawing Backup") {
            return 6;
        }
        if (visibleWindows() != std::vector<std::string>{"Form1"}) return 7;
        // Clear List, taken at once.
        click("Form1", "Command3");
        return control<gui::SortedListBox>("Form1", "List1")->entries().empty() ? 0 : 8;
    });
    ASSERT_NE(code, 4) << "a thread could still be started";
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(platform::pathExists(target)) << "nothing was run";
}

}  // namespace
}  // namespace gui_test
