// Two programs, each with its own program folder, back up the same source
// folders into one target at the same moment: every backup ends holding its
// own source's bytes, both runs back every file up, and nothing temporary is
// left behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/child.h"
#include "tests/support/host_faults.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using reliability::pseudoRandomContent;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

struct SharedDrawing {
    std::string sourcePath;
    std::string targetPath;
    std::string content;
    std::string earlier;  // the earlier backup's other content; empty: none
};

// Source folders of large and of many small drawings, half of them with an
// earlier backup of other content.
class SharedTarget {
public:
    SharedTarget() {
        std::uint32_t seed = 1;
        const auto addFolder = [&](const std::string& name, int files, std::size_t largest) {
            const std::string folder = work / ("src/" + name);
            sources.push_back(folder);
            for (int i = 0; i < files; ++i) {
                SharedDrawing drawing;
                drawing.sourcePath = folder + "/D" + std::to_string(i) + ".DWG";
                drawing.targetPath = target + drawing.sourcePath;
                drawing.content = pseudoRandomContent(largest * static_cast<std::size_t>(i % 5) / 4, ++seed);
                if (i % 2 == 0) drawing.earlier = pseudoRandomContent(drawing.content.size() / 3 + 11, ++seed);
                writeFile(drawing.sourcePath, drawing.content);
                drawings.push_back(std::move(drawing));
            }
        };
        for (int folder = 0; folder < 12; ++folder) {
            addFolder("f" + std::to_string(folder), 10, folder % 2 == 0 ? 1024 * 1024 : 64 * 1024);
        }
    }

    void restoreEarlierBackup() const {
        fs::remove_all(target);
        for (const SharedDrawing& drawing : drawings) {
            if (!drawing.earlier.empty()) writeFile(drawing.targetPath, drawing.earlier);
        }
    }

    // Starts a run of `folders` in a child that waits until the write end of
    // the pipe `start` is closed everywhere; its exit code is 0 when every
    // file was backed up and nothing failed.
    pid_t startRun(const TempDir& program, std::vector<std::string> folders, const int start[2]) const {
        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid != 0) return pid;
        int code = 98;
        try {
            close(start[1]);
            char ignored;
            if (read(start[0], &ignored, 1) != 0) _exit(97);
            test_support::RecordingObserver observer;
            const engine::RunCounts counts = engine::runBackup(
                {target, std::move(folders), false}, program.path(), observer, [](const std::string&) {});
            const bool allBackedUp = counts.processed == static_cast<std::int64_t>(drawings.size()) &&
                                     counts.backedUp == counts.processed;
            code = !allBackedUp ? 1 : !observer.runFailures.empty() ? 2 : 0;
        } catch (...) {
        }
        _exit(code);
    }

    TempDir work;
    const std::string target = work / "target";
    std::vector<std::string> sources;
    std::vector<SharedDrawing> drawings;
};

std::set<std::string> filesUnder(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) files.insert(entry.path().string());
    }
    return files;
}

class ConcurrentRuns : public testing::TestWithParam<test_support::Temporaries> {
protected:
    test_support::TemporariesOfKind kind{GetParam()};
};

TEST_P(ConcurrentRuns, TwoProgramsOverOneTargetEachLeaveTheirSourcesBytes) {
    SharedTarget bench;
    std::set<std::string> expectedFiles;
    for (const SharedDrawing& drawing : bench.drawings) expectedFiles.insert(drawing.targetPath);
    // Both take the folders in one order, so that each starts folders the
    // other is in the middle of.

    for (int round = 0; round < 5 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        bench.restoreEarlierBackup();
        TempDir programOne, programTwo;
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        const pid_t one = bench.startRun(programOne, bench.sources, start);
        const pid_t two = bench.startRun(programTwo, bench.sources, start);
        close(start[0]);
        close(start[1]);

        EXPECT_EQ(test_support::exitCodeOf(one), 0);
        EXPECT_EQ(test_support::exitCodeOf(two), 0);
        for (const SharedDrawing& drawing : bench.drawings) {
            EXPECT_TRUE(readFile(drawing.targetPath) == drawing.content) << "not its source's bytes: " << drawing.targetPath;
        }
        EXPECT_EQ(test_support::temporariesUnder(bench.target), std::vector<std::string>{});
        EXPECT_EQ(filesUnder(bench.target), expectedFiles);
        for (const TempDir* program : {&programOne, &programTwo}) {
            EXPECT_EQ(filesUnder(program->path()),
                      (std::set<std::string>{*program / engine::kTargetFolderFile, *program / engine::kFolderListFile,
                                             *program / engine::kLogFile}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ConcurrentRuns, test_support::kTemporaryKinds, test_support::temporariesName);

}  // namespace
