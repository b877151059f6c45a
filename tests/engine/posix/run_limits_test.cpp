// A run at the machine's limits: no thread to be had, few descriptors left.
// Each limit is set in a forked child, as a shell's ulimit starts a program.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/backup_log.h"
#include "engine/copy_workers.h"
#include "platform/failure.h"
#include "platform/process_setup.h"
#include "tests/engine/backup_run_fixture.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/log_entries.h"
#include "tests/support/run_counts.h"

namespace {

namespace fs = std::filesystem;
using backup_run_test::BackupRun;
using test_support::Counts;
using test_support::countsOf;

// A folder of `files` drawings for each of `folders`, named by their place.
std::vector<std::string> sourcesUnder(const std::string& root, int folders, int files) {
    std::vector<std::string> sources;
    for (int f = 0; f < folders; ++f) {
        const std::string folder = root + "/jobs" + std::to_string(f);
        for (int i = 0; i < files; ++i) test_support::writeFile(folder + "/" + std::to_string(i) + ".DWG", folder);
        sources.push_back(folder);
    }
    return sources;
}

// Whether each folder's lines come after those of every folder before it.
bool inListOrder(const std::vector<std::string>& entries, const std::vector<std::string>& folders) {
    std::size_t folder = 0;
    for (const std::string& entry : entries) {
        while (folder < folders.size() && entry.rfind(folders[folder], 0) != 0) ++folder;
        if (folder == folders.size()) return false;
    }
    return true;
}

class RunLimits : public BackupRun {
protected:
    engine::RunCounts runWithWorkers(unsigned workers, const std::vector<std::string>& folders,
                                     engine::RunSettings settings = {}) {
        settings.workers = workers;
        return engine::runBackup({target, folders, false}, program.path(), observer, platform::flushFileSystem,
                                 settings);
    }

    void expectEveryFileBackedUp(const std::vector<std::string>& folders, int files) {
        for (const std::string& folder : folders) {
            for (int i = 0; i < files; ++i) {
                EXPECT_EQ(test_support::readFile(mirror(folder) + "/" + std::to_string(i) + ".DWG"), folder);
            }
        }
    }
};

// The user may start no further thread (`ulimit -u`): the run copies on its
// own thread, writing the log as it goes, in the list's order.
TEST_F(RunLimits, WithNoThreadToBeHadTheRunCopiesOnItsOwnThread) {
    if (geteuid() != 0) GTEST_SKIP() << "a process limit binds only another user than root, made by root";
    constexpr uid_t kUser = 65534;
    constexpr int kFiles = 30;
    std::vector<std::string> folders = sourcesUnder(work.path(), 5, kFiles);
    folders.insert(folders.begin() + 2, "relative/jobs");  // a folder that fails
    for (const std::string& own : {work.path(), program.path()}) {
        for (const auto& entry : fs::recursive_directory_iterator(own)) lchown(entry.path().c_str(), kUser, kUser);
        chown(own.c_str(), kUser, kUser);
    }
    const int code = test_support::runInChildWithin(60, [&] {
        if (setresgid(kUser, kUser, kUser) != 0 || setresuid(kUser, kUser, kUser) != 0) return 3;
        const rlimit one{1, 1};
        if (setrlimit(RLIMIT_NPROC, &one) != 0) return 4;
        try {
            std::thread([] {}).join();
            return 5;
        } catch (const std::system_error&) {
        }
        // Each copy finds every line before it in the log: none waits for
        // the end of the run, nor for a thread that is not there.
        engine::RunSettings settings;
        std::size_t copies = 0;
        std::size_t lagging = 0;
        settings.copy = [&](const std::string& source, const std::string& target, platform::TargetFolder folder,
                            platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
            if (test_support::logEntries(engine::logPath(program.path())).size() < copies) ++lagging;
            ++copies;
            platform::copyFile(source, target, folder, writeBack, unchanged, settle);
        };
        const engine::RunCounts counts = runWithWorkers(8, folders, settings);
        if (countsOf(counts) != Counts{5 * kFiles + 1, 5 * kFiles, 1}) return 6;
        if (lagging != 0) return 8;
        return observer.runFailures.empty() && observer.failureLines.size() == 1 ? 0 : 7;
    });
    ASSERT_NE(code, 8) << "the log was behind the copies during the run";
    ASSERT_NE(code, 5) << "a thread could still be started";
    ASSERT_EQ(code, 0);
    expectEveryFileBackedUp({folders[0], folders[1], folders[3], folders[4], folders[5]}, kFiles);
    const std::vector<std::string> entries = test_support::logEntries(engine::logPath(program.path()));
    EXPECT_EQ(entries.size(), 5u * kFiles + 1);
    EXPECT_TRUE(inListOrder(entries, {folders[0], folders[1], "\"relative/jobs\"", folders[3], folders[4], folders[5]}));
}

// Few descriptors left (`ulimit -n 20`) for 8 workers that share the
// process's table (a sandbox refuses them tables of their own): fewer copy
// at once, and no file fails for want of one.
TEST_F(RunLimits, FewDescriptorsLeftThrottleWorkersOnTheProcesssTableAndFailNoFile) {
    constexpr int kFiles = 40;
    const std::vector<std::string> folders = sourcesUnder(work.path(), 8, kFiles);
    const test_support::WithoutCapabilities shared({test_support::Capability::OwnDescriptorTables});
    ASSERT_FALSE(platform::threadsOwnDescriptorTables());
    const int code = test_support::runInChildWithin(60, [&] {
        const rlimit twenty{20, 20};
        if (setrlimit(RLIMIT_NOFILE, &twenty) != 0) return 3;
        const unsigned allowed = engine::workersForDescriptors(8, platform::openFilesLeft());
        if (allowed >= 8) return 4;
        // Each copy takes a moment, so that every worker started copies at once.
        std::atomic<unsigned> copying{0};
        std::atomic<unsigned> mostAtOnce{0};
        engine::RunSettings settings;
        settings.copy = [&](const std::string& source, const std::string& target, platform::TargetFolder folder,
                            platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
            const unsigned now = ++copying;
            for (unsigned most = mostAtOnce; now > most && !mostAtOnce.compare_exchange_weak(most, now);) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            platform::copyFile(source, target, folder, writeBack, unchanged, settle);
            --copying;
        };
        const engine::RunCounts counts = runWithWorkers(8, folders, settings);
        if (countsOf(counts) != Counts{8 * kFiles, 8 * kFiles, 0}) return 5;
        if (mostAtOnce > allowed) return 6;
        return observer.runFailures.empty() ? 0 : 7;
    });
    ASSERT_EQ(code, 0);
    expectEveryFileBackedUp(folders, kFiles);
    EXPECT_EQ(test_support::logEntries(engine::logPath(program.path())).size(), 8u * kFiles);
}

// Workers with tables of their own hold none of the process's: a process
// table all but full (`ulimit -n 32`, most of it open) cuts none of the 8,
// and all 8 copy at once.
TEST_F(RunLimits, AFullProcessTableCutsNoWorkerWithATableOfItsOwn) {
    if (!platform::threadsOwnDescriptorTables()) {
        GTEST_SKIP() << "threads share the process's table here (a ThreadSanitizer build, or close_range refused)";
    }
    constexpr unsigned kWorkers = 8;
    constexpr int kFiles = 40;
    const std::vector<std::string> folders = sourcesUnder(work.path(), kWorkers, kFiles);
    const int code = test_support::runInChildWithin(120, [&] {
        const rlimit limit{32, 32};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
        // Enough left for the run's own thread (the selection files, the
        // log), too few for more than one worker on the process's table.
        while (platform::openFilesLeft().value_or(0) > 8) {
            if (::open("/dev/null", O_RDONLY) < 0) return 4;
        }
        if (engine::workersForDescriptors(kWorkers, platform::openFilesLeft()) != 1) return 5;
        // The first copies wait until every worker copies; they give up
        // only where fewer were started, which the run then tells.
        std::mutex mutex;
        std::condition_variable arrived;
        unsigned copying = 0;
        bool allAtOnce = true;
        engine::RunSettings settings;
        settings.copy = [&](const std::string& source, const std::string& target, platform::TargetFolder folder,
                            platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
            {
                std::unique_lock lock(mutex);
                if (++copying == kWorkers) arrived.notify_all();
                if (copying <= kWorkers && allAtOnce &&
                    !arrived.wait_for(lock, std::chrono::seconds(30), [&] { return copying >= kWorkers; })) {
                    allAtOnce = false;
                }
            }
            platform::copyFile(source, target, folder, writeBack, unchanged, settle);
        };
        const engine::RunCounts counts = runWithWorkers(kWorkers, folders, settings);
        if (!allAtOnce) return 6;
        if (countsOf(counts) != Counts{kWorkers * kFiles, kWorkers * kFiles, 0}) return 7;
        return observer.runFailures.empty() ? 0 : 8;
    });
    ASSERT_NE(code, 6) << "fewer workers than asked for were started";
    ASSERT_EQ(code, 0);
    expectEveryFileBackedUp(folders, kFiles);
}

// Where the workers share the process's table, a copy that finds no
// descriptor left while another worker copies waits for that copy to end,
// is tried again, and its file is backed up.
TEST_F(RunLimits, ACopyShortOfDescriptorsWaitsForAnotherOnTheSameTableAndIsBackedUp) {
    const std::vector<std::string> folders = sourcesUnder(work.path(), 2, 1);
    const test_support::WithoutCapabilities shared({test_support::Capability::OwnDescriptorTables});
    std::promise<void> started;
    std::promise<void> failed;
    const std::shared_future<void> firstStarted = started.get_future().share();
    const std::shared_future<void> secondFailed = failed.get_future().share();
    std::atomic<int> attempts{0};
    engine::RunSettings settings;
    settings.copy = [&](const std::string& source, const std::string& target, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        if (source.rfind(folders[0] + "/", 0) == 0) {
            started.set_value();
            secondFailed.wait();
            // Ends once the other copy has met its failure and waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } else {
            firstStarted.wait();
            if (++attempts == 1) {
                failed.set_value();
                throw platform::Failure::fromErrno(platform::kCopyingTo, EMFILE, target);
            }
        }
        platform::copyFile(source, target, folder, writeBack, unchanged, settle);
    };
    EXPECT_EQ(countsOf(runWithWorkers(2, folders, settings)), (Counts{2, 2, 0}));
    EXPECT_EQ(attempts, 2);
    expectEveryFileBackedUp(folders, 1);
}

// The log's append likewise, while a copy is under way on the same table:
// it waits for the copy to end and is tried again, and the run has no
// failure to tell.
TEST_F(RunLimits, ALogAppendShortOfDescriptorsWaitsForACopyOnTheSameTableToEnd) {
    const std::vector<std::string> folders = sourcesUnder(work.path(), 2, 1);
    const test_support::WithoutCapabilities shared({test_support::Capability::OwnDescriptorTables});
    std::promise<void> started;
    std::promise<void> failed;
    const std::shared_future<void> secondStarted = started.get_future().share();
    const std::shared_future<void> logFailed = failed.get_future().share();
    test_support::failNextOpenOf(engine::logPath(program.path()), EMFILE, [&] { failed.set_value(); });
    engine::RunSettings settings;
    settings.copy = [&](const std::string& source, const std::string& target, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        if (source.rfind(folders[0] + "/", 0) == 0) {
            // Its line is the first the log takes, while the other copies.
            secondStarted.wait();
        } else {
            started.set_value();
            logFailed.wait();
            // Ends once the log's append has met its failure and waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        platform::copyFile(source, target, folder, writeBack, unchanged, settle);
    };
    EXPECT_EQ(countsOf(runWithWorkers(2, folders, settings)), (Counts{2, 2, 0}));
    EXPECT_TRUE(observer.runFailures.empty());
    EXPECT_EQ(test_support::logEntries(engine::logPath(program.path())).size(), 2u);
}

// A file step that finds no descriptor left waits while another holds
// some and tries again once it ends; alone, or for another failure, it fails
// at once.
TEST(DescriptorShare, AStepShortOfDescriptorsWaitsForAnotherToEnd) {
    engine::DescriptorShare share;
    const auto outOfDescriptors = [] { throw platform::Failure::fromErrno(platform::kCopyingTo, EMFILE, "/target/a"); };
    int alone = 0;
    EXPECT_THROW(share.run([&] {
        ++alone;
        outOfDescriptors();
    }),
                 platform::Failure);
    EXPECT_EQ(alone, 1) << "no other step to wait for";

    std::promise<void> started;
    std::promise<void> failed;
    std::thread other([&] {
        share.run([&] {
            started.set_value();
            failed.get_future().wait();
            // Ends once the step below has met its failure and waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
    });
    started.get_future().wait();
    EXPECT_THROW(share.run([] { throw platform::Failure::fromErrno(platform::kCopyingTo, ENOSPC, "/target/a"); }),
                 platform::Failure)
        << "another failure is no reason to wait";
    int attempts = 0;
    share.run([&] {
        if (++attempts > 1) return;
        failed.set_value();
        outOfDescriptors();
    });
    other.join();
    EXPECT_EQ(attempts, 2);
}

// A thread's own table is its alone: a step short of descriptors there
// waits for no step on another table, while one short of the system's
// table waits for any.
TEST(DescriptorShare, AStepShortInItsOwnTableWaitsOnlyForStepsOnTheSameTable) {
    if (!platform::threadsOwnDescriptorTables()) {
        GTEST_SKIP() << "threads share the process's table here (a ThreadSanitizer build, or close_range refused)";
    }
    // In a child, so that a step that waited wrongly ends it in time.
    const int code = test_support::runInChildWithin(60, [] {
        engine::DescriptorShare share;
        const pid_t waiter = gettid();
        std::atomic<bool> returned{false};
        std::promise<void> started;
        std::promise<void> release;
        std::thread other([&] {
            platform::ownDescriptorTable();
            share.run([&] {
                started.set_value();
                release.get_future().wait();
                // Ends once the step short of the system's descriptors waits
                // for it (or has given up at once).
                while (!returned && !test_support::waitsOnFutex(waiter)) std::this_thread::yield();
            });
        });
        started.get_future().wait();
        int result = 0;
        try {
            share.run([] { throw platform::Failure::fromErrno(platform::kCopyingTo, EMFILE, "/target/a"); });
            result = 3;
        } catch (const platform::Failure&) {
        }
        int attempts = 0;
        try {
            share.run([&] {
                if (++attempts > 1) return;
                release.set_value();
                throw platform::Failure::fromErrno(platform::kCopyingTo, ENFILE, "/target/a");
            });
        } catch (const platform::Failure&) {
        }
        returned = true;
        other.join();
        return result != 0 ? result : attempts == 2 ? 0 : 4;
    });
    EXPECT_NE(code, 3) << "a step short in its own table was tried again";
    EXPECT_NE(code, 4) << "a step short of the system's descriptors failed while another held some";
    EXPECT_EQ(code, 0);
}

}  // namespace
