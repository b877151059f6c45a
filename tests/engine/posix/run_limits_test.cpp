// A run at the machine's limits: no thread to be had, few descriptors left.
// Each limit is set in a forked child, as a shell's ulimit starts a program.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/engine/backup_run_fixture.h"
#include "tests/support/child.h"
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
    engine::RunCounts runWithWorkers(unsigned workers, const std::vector<std::string>& folders) {
        engine::RunSettings settings;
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
        const engine::RunCounts counts = runWithWorkers(8, folders);
        if (countsOf(counts) != Counts{5 * kFiles + 1, 5 * kFiles, 1}) return 6;
        return observer.runFailures.empty() && observer.failureLines.size() == 1 ? 0 : 7;
    });
    ASSERT_NE(code, 5) << "a thread could still be started";
    ASSERT_EQ(code, 0);
    expectEveryFileBackedUp({folders[0], folders[1], folders[3], folders[4], folders[5]}, kFiles);
    const std::vector<std::string> entries = test_support::logEntries(engine::logPath(program.path()));
    EXPECT_EQ(entries.size(), 5u * kFiles + 1);
    EXPECT_TRUE(inListOrder(entries, {folders[0], folders[1], "\"relative/jobs\"", folders[3], folders[4], folders[5]}));
}

// Few descriptors left (`ulimit -n 20`) for 8 workers: fewer copy at once,
// and no file fails for want of one.
TEST_F(RunLimits, FewDescriptorsLeftThrottleTheWorkersAndFailNoFile) {
    constexpr int kFiles = 40;
    const std::vector<std::string> folders = sourcesUnder(work.path(), 8, kFiles);
    const int code = test_support::runInChildWithin(60, [&] {
        const rlimit twenty{20, 20};
        if (setrlimit(RLIMIT_NOFILE, &twenty) != 0) return 3;
        const engine::RunCounts counts = runWithWorkers(8, folders);
        if (countsOf(counts) != Counts{8 * kFiles, 8 * kFiles, 0}) return 4;
        return observer.runFailures.empty() ? 0 : 5;
    });
    ASSERT_EQ(code, 0);
    expectEveryFileBackedUp(folders, kFiles);
    EXPECT_EQ(test_support::logEntries(engine::logPath(program.path())).size(), 8u * kFiles);
}

}  // namespace
