// Start Backup where no thread can be had for the run (`ulimit -u`), set in
// a forked child as a shell starts a program.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <iostream>
#include <system_error>
#include <thread>

#include "engine/copy_workers.h"
#include "platform/file_ops.h"
#include "tests/support/child.h"
#include "tests/gui/window_fixture.h"
#include "gui/controls/progress_field.h"
#include "gui/controls/sorted_list_box.h"
#include "gui/run_session.h"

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

// The desktop's logout while every copy under way is stuck in a call that
// does not return (a share gone dead): the run hears the stop all the same,
// leaves the copies in their calls once its time for them has passed, and
// says so on standard error. In a child, whose standard error is a file
// and which a run that never heard the stop would keep for good.
TEST_F(WindowTest, AStopWithEveryCopyStuckEndsTheRunAndSaysSo) {
    // A folder for each worker, each one's copy its own.
    const std::vector<std::string> jobs{disk / "job1", disk / "job2"};
    const std::string target = disk / "target";
    for (const std::string& job : jobs) test_support::writeFile(job + "/PLAN.DWG", job);
    const std::string err = disk / "err";
    const int code = test_support::runInChildWithin(60, [&] {
        const int errFile = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errFile < 0 || ::dup2(errFile, STDERR_FILENO) < 0) return 3;
        constexpr unsigned kWorkers = 2;
        std::atomic<unsigned> stuck{0};
        gui::WindowServices stuckCopies = services();
        stuckCopies.runSettings.workers = kWorkers;
        stuckCopies.runSettings.abandonStuckCopiesAfter = std::chrono::milliseconds(100);
        stuckCopies.runSettings.copy = [&stuck](const std::string&, const std::string&, platform::TargetFolder,
                                                platform::WriteBack, platform::UnchangedBy, std::chrono::milliseconds) {
            ++stuck;
            std::promise<void>().get_future().wait();
        };
        gui::ProgressField progress(nullptr);
        {
            gui::RunSession session({target, jobs, false}, stuckCopies, progress, [](const engine::RunCounts&) {},
                                    [&stuck] { return stuck == kWorkers ? SIGTERM : 0; });
        }
        std::cerr.flush();
        return engine::workersLeftBehind() == kWorkers ? 0 : 4;
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(test_support::readFile(err),
              "drawing-backup: 2 copies under way did not end (a share or drive that no longer answers) and were "
              "abandoned: those files are not backed up\n");
}

}  // namespace
}  // namespace gui_test
