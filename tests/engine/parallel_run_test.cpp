// A run that copies several files at once must look, in its log, its counts,
// its progress and its target, exactly like one that copies one file after
// the other.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "platform/file_ops.h"
#include "platform/listing.h"
#include "platform/path_rules.h"
#include "tests/support/host_fixture.h"
#include "tests/support/log_entries.h"
#include "tests/support/recording_observer.h"
#include "tests/support/run_counts.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::Counts;
using test_support::countsOf;
using namespace std::chrono_literals;
using test_support::makeFolders;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

// Long enough for any copy here to have happened; reached only when the run
// does not do what the test waits for.
constexpr auto kPatience = 20s;

// `name` in `folder`, in the host's form.
std::string in(const std::string& folder, const std::string& name) {
    return folder + platform::separator(platform::hostStyle()) + name;
}

// The folder that mirrors the absolute folder `source` under `target`.
std::string mirrorOf(const std::string& target, const std::string& source) {
    return platform::destinationFolder(platform::hostStyle(), target, source);
}

// Every file under `root` with its content.
std::map<std::string, std::string> filesUnder(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(test_support::hostPath(root))) {
        if (entry.is_regular_file()) files[entry.path().string()] = readFile(entry.path().string());
    }
    return files;
}

// The drawings of a folder in the order a run meets them.
std::vector<std::string> listedDrawings(const std::string& folder) {
    platform::DirectoryListing listing(in(folder, "*.dwg"), platform::ListFilter::PlainFiles);
    std::vector<std::string> paths;
    while (const std::optional<std::string> name = listing.next()) paths.push_back(in(folder, *name));
    return paths;
}

class ParallelRun : public testing::Test {
protected:
    // A source folder under the work folder with `count` drawings.
    std::string folderWith(const std::string& relative, int count) const {
        const std::string folder = work / relative;
        makeFolders(folder);
        for (int i = 0; i < count; ++i) {
            const std::string name = test_support::numberedName("D", i, ".DWG");
            writeFile(in(folder, name), relative + " drawing " + std::to_string(i));
        }
        return folder;
    }

    engine::RunCounts run(const std::vector<std::string>& folders, const engine::RunSettings& settings,
                          const engine::FlushTarget& flush = platform::flushFileSystem) {
        return engine::runBackup({target, folders, false}, program.path(), observer, flush, settings);
    }

    std::vector<std::string> log() const { return test_support::logEntries(engine::logPath(program.path())); }

    // The lines in the log so far, read while the run may be writing it.
    std::size_t linesInLog() const {
        const std::string path = engine::logPath(program.path());
        if (!platform::pathExists(path)) return 0;
        const std::string text = readFile(path);
        std::size_t lines = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
        return lines;
    }

    TempDir program;
    TempDir work;
    const std::string target = work / "target";
    test_support::RecordingObserver observer;
};

TEST_F(ParallelRun, LogCountsProgressAndTargetAreThoseOfAOneWorkerRun) {
    const std::string a = folderWith("src/a", 3);
    const std::string b = folderWith("src/b", 4);
    const std::string many = folderWith("src/many", 40);
    const std::string blocked = folderWith("blocked/c", 1);
    const std::string empty = folderWith("src/empty", 0);
    const std::string vanishing = in(b, "D2.DWG");
    const std::vector<std::string> folders = {a,     "relative/entry", b,       blocked, work / "src/missing",
                                              empty, many,             a /* listed twice */};
    // What an earlier backup and the user left: a read-only copy, a plain
    // file where a mirror folder must go, and the source that will vanish.
    const auto arrange = [&] {
        test_support::removeAll(target);
        fs::remove(test_support::hostPath(engine::logPath(program.path())));
        writeFile(mirrorOf(target, a) + "D1.DWG", "earlier, read-only");
        test_support::makeReadOnly(mirrorOf(target, a) + "D1.DWG");
        const std::string blockedMirror = mirrorOf(target, work / "blocked");
        writeFile(blockedMirror.substr(0, blockedMirror.size() - 1), "a plain file where a mirror folder must go");
        writeFile(vanishing, "drawing that vanishes before its copy");
    };
    engine::RunSettings settings;
    settings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        if (source == vanishing) fs::remove(test_support::hostPath(source));
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
    };

    arrange();
    settings.workers = 1;
    const Counts oneCounts = countsOf(run(folders, settings));
    const std::vector<std::string> oneLog = log();
    std::vector<std::string> oneProgress = observer.progress;
    const std::string oneLastProgress = oneProgress.back();
    std::sort(oneProgress.begin(), oneProgress.end());
    const std::vector<std::string> oneFailureLines = test_support::withoutStamps(observer.failureLines);
    const std::map<std::string, std::string> oneTarget = filesUnder(target);
    ASSERT_EQ(oneCounts, Counts(3 + 1 + 4 + 1 + 40 + 3, 2 + 3 + 40 + 2, 1 + 1 + 1 + 1 + 1));
    ASSERT_EQ(oneLog.size(), 52u);

    for (const unsigned workers : {2u, 3u, 8u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        arrange();
        observer.progress.clear();
        observer.failureLines.clear();
        settings.workers = workers;
        EXPECT_EQ(countsOf(run(folders, settings)), oneCounts);
        EXPECT_EQ(log(), oneLog);
        EXPECT_EQ(test_support::withoutStamps(observer.failureLines), oneFailureLines)
            << "failure lines told in the log's order";
        // Every file's text, and the last file of the log's once more at the
        // end where another worker told of its file after it.
        std::vector<std::string> progress = observer.progress;
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), oneLastProgress);
        if (progress.size() == oneProgress.size() + 1) progress.pop_back();
        std::sort(progress.begin(), progress.end());
        EXPECT_EQ(progress, oneProgress);
        EXPECT_EQ(filesUnder(target), oneTarget);
    }
    EXPECT_TRUE(observer.runFailures.empty());
}

// Waits, with the patience of a test, until `done` holds.
void waitUntil(const std::function<bool()>& done, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "never came: " << what;
            return;
        }
        std::this_thread::sleep_for(1ms);
    }
}

TEST_F(ParallelRun, LinesOfLaterFoldersWaitForAnEarlierFolderThatIsSlow) {
    std::vector<std::string> folders;
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i) {
        folders.push_back(folderWith("src/" + std::to_string(i), 5));
        for (const std::string& path : listedDrawings(folders.back())) expected.push_back(path + " - Backup Successfull");
    }
    std::mutex mutex;
    int laterCopies = 0;
    bool heldOnce = false;
    std::size_t linesWhileHeld = 0;
    engine::RunSettings settings;
    settings.workers = 4;
    settings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        if (source.rfind(in(folders[0], ""), 0) != 0) {
            platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
            const std::lock_guard lock(mutex);
            ++laterCopies;
            return;
        }
        if (!std::exchange(heldOnce, true)) {
            // The first file of the first folder takes longer than all the
            // others together.
            waitUntil(
                [&] {
                    const std::lock_guard lock(mutex);
                    return laterCopies == 15;
                },
                "the later folders' copies");
            std::this_thread::sleep_for(20ms);  // time enough to write their lines, were they written
            linesWhileHeld = linesInLog();
        }
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
    };

    EXPECT_EQ(countsOf(run(folders, settings)), Counts(20, 20, 0));

    EXPECT_EQ(linesWhileHeld, 0u) << "lines written before the line of an earlier file";
    EXPECT_EQ(log(), expected);
}

TEST_F(ParallelRun, EachLineIsWrittenOnceItAndEveryLineBeforeItAreKnown) {
    const std::string first = folderWith("src/first", 4);
    const std::string second = folderWith("src/second", 2);
    const std::vector<std::string> firstFiles = listedDrawings(first);
    engine::RunSettings settings;
    settings.workers = 2;
    settings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        // The last copy of the first folder waits until the lines of the
        // files before it are in the log.
        if (source == firstFiles.back()) {
            waitUntil([&] { return linesInLog() == firstFiles.size() - 1; }, "the lines of the earlier files");
        }
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
    };

    EXPECT_EQ(countsOf(run({first, second}, settings)), Counts(6, 6, 0));

    std::vector<std::string> expected;
    for (const std::string& path : firstFiles) expected.push_back(path + " - Backup Successfull");
    for (const std::string& path : listedDrawings(second)) expected.push_back(path + " - Backup Successfull");
    EXPECT_EQ(log(), expected);
}

TEST_F(ParallelRun, FlushComesOnceAfterEveryCopyAndEveryLine) {
    std::vector<std::string> folders;
    for (int i = 0; i < 6; ++i) folders.push_back(folderWith("src/" + std::to_string(i), 10));
    int flushes = 0;
    std::size_t copiesAtFlush = 0;
    std::size_t linesAtFlush = 0;
    const engine::FlushTarget flush = [&](const std::string& root) {
        ++flushes;
        EXPECT_EQ(root, platform::withTrailingSeparator(platform::hostStyle(), target));
        copiesAtFlush = filesUnder(target).size();
        linesAtFlush = log().size();
    };
    engine::RunSettings settings;
    settings.workers = 4;

    EXPECT_EQ(countsOf(run(folders, settings, flush)), Counts(60, 60, 0));

    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(copiesAtFlush, 60u);
    EXPECT_EQ(linesAtFlush, 60u);
}

// Early write back overlaps the flush with the copying of other workers,
// also of one folder's files; a lone worker is slower with it.
TEST_F(ParallelRun, CopiesAskForEarlyWriteBackWhenMoreThanOneWorkerRuns) {
    const std::vector<std::string> three = {folderWith("src/a", 2), folderWith("src/b", 2), folderWith("src/c", 2)};
    struct Case {
        unsigned workers;
        std::size_t folders;
        platform::WriteBack expected;
    };
    for (const Case& c : {Case{1, 3, platform::WriteBack::WithFlush}, Case{4, 1, platform::WriteBack::Early},
                          Case{2, 3, platform::WriteBack::Early}, Case{8, 3, platform::WriteBack::Early}}) {
        SCOPED_TRACE(std::to_string(c.workers) + " workers, " + std::to_string(c.folders) + " folders");
        test_support::removeAll(target);
        std::mutex mutex;
        std::vector<platform::WriteBack> asked;
        engine::RunSettings settings;
        settings.workers = c.workers;
        settings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                            platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
            platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
            const std::lock_guard lock(mutex);
            asked.push_back(writeBack);
        };
        const std::vector<std::string> folders(three.begin(), three.begin() + static_cast<long>(c.folders));

        EXPECT_EQ(countsOf(run(folders, settings)), Counts(2 * c.folders, 2 * c.folders, 0));

        EXPECT_EQ(asked, std::vector<platform::WriteBack>(2 * c.folders, c.expected));
    }
}

// Each pass over the folder waits for the one before it, however many wait
// at once.
TEST_F(ParallelRun, AFolderListedThreeTimesIsBackedUpThreeTimesOneAfterAnother) {
    const std::string folder = folderWith("src/a", 3);
    engine::RunSettings settings;
    settings.workers = 3;

    EXPECT_EQ(countsOf(run({folder, folder, folder}, settings)), Counts(9, 9, 0));

    EXPECT_EQ(log().size(), 9u);
}

TEST_F(ParallelRun, WhatTheObserverThrowsEndsTheRunAndReachesTheCaller) {
    std::vector<std::string> folders;
    for (int i = 0; i < 4; ++i) folders.push_back(folderWith("src/" + std::to_string(i), 20));
    test_support::RecordingObserver throwing;
    throwing.beforeCopy = [&](const std::string&) {
        if (throwing.progress.size() == 7) throw std::runtime_error("observer gave up");
    };
    engine::RunSettings settings;
    settings.workers = 4;
    // Copies that take a moment, so that the stop reaches the others
    // while they are at the file they had begun, on a machine as busy as
    // any: a quick copy could be followed by another before it.
    settings.copy = [](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                       platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        std::this_thread::sleep_for(5ms);
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
    };

    EXPECT_THROW(engine::runBackup({target, folders, false}, program.path(), throwing, platform::flushFileSystem,
                                   settings),
                 std::runtime_error);

    // The workers stop at their next file, not at the end of their folders:
    // each of the others may be at one file of its own when the throw comes.
    EXPECT_LE(throwing.progress.size(), 7u + *settings.workers);
}

// Whatever the timing, a run ends as one that copies one file after the
// other: the progress field on the last file of the log, though another
// worker was the last to tell of its file.
TEST_F(ParallelRun, TheProgressFieldEndsOnTheLastFileOfTheLog) {
    const std::string slow = folderWith("src/slow", 3);
    const std::string quick = folderWith("src/quick", 3);
    const std::vector<std::string> slowFiles = listedDrawings(slow);
    const std::vector<std::string> quickFiles = listedDrawings(quick);
    engine::RunSettings settings;
    settings.workers = 2;
    settings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        // The slow folder's last file is told of only once the quick folder is done.
        if (source == slowFiles[1]) std::this_thread::sleep_for(100ms);
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
    };

    run({slow, quick}, settings);

    ASSERT_FALSE(observer.progress.empty());
    EXPECT_EQ(observer.progress.back(), engine::progressText(quickFiles.back(), mirrorOf(target, quick)));
}

// A folder that is an earlier folder's mirror is listed once that folder is
// copied into it, as in a run of one folder after the other.
TEST_F(ParallelRun, AFolderThatIsAnEarlierOnesMirrorIsListedOnceItIsCopiedInto) {
    const std::string jobs = folderWith("src/jobs", 5);
    const std::string mirror = mirrorOf(target, jobs);
    folderWith(mirror.substr(work.path().size() + 1), 3);  // what an earlier backup left there
    engine::RunSettings settings;
    settings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        std::this_thread::sleep_for(5ms);
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
    };
    const std::string mirrorEntry = mirror.substr(0, mirror.size() - 1);

    settings.workers = 8;
    EXPECT_EQ(countsOf(run({jobs, mirrorEntry}, settings)), Counts(5 + 5, 5 + 5, 0));
}

// Two folders whose mirrors may be one folder on the target (Jobs and JOBS
// onto a drive that ignores case) never copy at once, whatever the target's
// rule turns out to be: a driver may not take two writers in one folder.
TEST_F(ParallelRun, FoldersWhoseMirrorsMayBeOneAreNeverAtWorkAtOnce) {
    const std::string upper = folderWith("src/JOBS", 4);
    const std::string mixed = folderWith("src/Jobs.", 4);
    std::mutex mutex;
    std::map<std::string, int> underWay;
    bool overlapped = false;
    engine::RunSettings settings;
    settings.workers = 4;
    settings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        const std::string mine = source.substr(0, source.find_last_of(platform::separator(platform::hostStyle())));
        const std::string other = mine == upper ? mixed : upper;
        {
            const std::lock_guard lock(mutex);
            ++underWay[mine];
            overlapped = overlapped || underWay[other] > 0;
        }
        // Long enough for the other folder's copies to begin meanwhile, were
        // they let.
        std::this_thread::sleep_for(5ms);
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
        const std::lock_guard lock(mutex);
        --underWay[mine];
    };

    EXPECT_EQ(run({upper, mixed}, settings).processed, 8);

    EXPECT_FALSE(overlapped);
}

// A run stopped midway (the program asked to end) leaves a log line for
// every copy it made, the folders waiting behind the one in front among
// them, and each backup whole: the lines of later folders are held until the
// front moves, and are written, not dropped, when the run stops.
TEST_F(ParallelRun, AStoppedRunLogsEveryCopyItMadeAndLeavesNoneHalfDone) {
    std::vector<std::string> folders;
    for (int i = 0; i < 4; ++i) folders.push_back(folderWith("src/" + std::to_string(i), 150));
    const std::string slowFolder = folders[0];
    test_support::RecordingObserver stopping;
    stopping.beforeCopy = [&](const std::string&) {
        if (stopping.progress.size() == 301) throw engine::RunStopped();
    };
    engine::RunSettings settings;
    settings.workers = 4;
    // The first folder holds the front back, so the later ones' lines wait.
    settings.copy = [&](const std::string& source, const std::string& copy, platform::TargetFolder folder,
                        platform::WriteBack writeBack, platform::UnchangedBy unchanged, std::chrono::milliseconds settle) {
        if (source.starts_with(slowFolder)) std::this_thread::sleep_for(2ms);
        platform::copyFile(source, copy, folder, writeBack, unchanged, settle);
    };

    EXPECT_THROW(engine::runBackup({target, folders, false}, program.path(), stopping, platform::flushFileSystem,
                                   settings),
                 engine::RunStopped);

    const std::vector<std::string> lines = log();
    const std::set<std::string> logged(lines.begin(), lines.end());
    std::size_t copies = 0;
    for (const std::string& folder : folders) {
        const std::string mirror = mirrorOf(target, folder);
        if (!platform::pathExists(mirror)) continue;
        for (const auto& entry : fs::directory_iterator(test_support::hostPath(mirror))) {
            ++copies;
            const std::string source = in(folder, entry.path().filename().string());
            EXPECT_EQ(readFile(entry.path().string()), readFile(source)) << source;
            EXPECT_EQ(logged.count(source + " - Backup Successfull"), 1u) << source;
        }
    }
    EXPECT_EQ(lines.size(), copies);
    EXPECT_GE(copies, 300u);
    EXPECT_LT(copies, 600u) << "the workers stop at their next file";
}

// A stopped run flushes what it copied before it ends, and waits no longer
// than its settings say for a flush that hangs (a share gone): the stop then
// tells why its copies may not all be on the drive, and the flush is left
// to end on its own.
TEST_F(ParallelRun, AStoppedRunFlushesItsCopiesAndWaitsForTheFlushNoLongerThanItsTime) {
    const std::vector<std::string> folders = {folderWith("src/a", 3)};
    const std::string root = platform::withTrailingSeparator(platform::hostStyle(), target);
    const auto stopped = [&](const engine::FlushTarget& flush, const engine::RunSettings& settings) {
        test_support::RecordingObserver stopping;
        stopping.beforeCopy = [&](const std::string&) {
            if (stopping.progress.size() == 2) throw engine::RunStopped();
        };
        try {
            engine::runBackup({target, folders, false}, program.path(), stopping, flush, settings);
        } catch (const engine::RunStopped& stop) {
            return stop;
        }
        ADD_FAILURE() << "the run was not stopped";
        return engine::RunStopped();
    };
    std::vector<std::string> flushed;
    const engine::RunStopped done = stopped([&](const std::string& root) { flushed.push_back(root); }, {});
    EXPECT_EQ(flushed, std::vector<std::string>{root});
    EXPECT_FALSE(done.flushFailure());

    std::promise<void> release;
    std::promise<void> ended;
    engine::RunSettings shortWait;
    shortWait.longestStopFlush = 10ms;
    const engine::RunStopped hung = stopped(
        [answer = release.get_future().share(), &ended](const std::string&) {
            answer.wait();
            ended.set_value();
        },
        shortWait);
    ASSERT_TRUE(hung.flushFailure());
    EXPECT_EQ(hung.flushFailure()->description(), "The drive did not answer in time");
    EXPECT_EQ(hung.flushFailure()->path(), root);
    release.set_value();
    ended.get_future().wait();
}

}  // namespace
