// Two programs, each with its own program folder, back up the same source
// folders into one target at the same moment: every backup ends holding its
// own source's bytes, both runs back every file up, and nothing temporary is
// left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "platform/path_rules.h"
#include "platform/program_folder.h"
#include "tests/reliability/reliability_support.h"
#include "tests/reliability/run_child.h"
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
            const std::string destination = platform::destinationFolder(platform::hostStyle(), target, folder);
            for (int i = 0; i < files; ++i) {
                SharedDrawing drawing;
                const std::string name = test_support::numberedName("D", i, ".DWG");
                drawing.sourcePath = platform::programFile(folder, name.c_str());
                drawing.targetPath = destination + name;
                drawing.content = pseudoRandomContent(largest * static_cast<std::size_t>(i % 5) / 4, ++seed);
                if (i % 2 == 0) drawing.earlier = pseudoRandomContent(drawing.content.size() / 3 + 11, ++seed);
                writeFile(drawing.sourcePath, drawing.content);
                drawings.push_back(std::move(drawing));
            }
        };
        for (int folder = 0; folder < 12; ++folder) {
            addFolder(test_support::numberedName("f", folder), 10, folder % 2 == 0 ? 1024 * 1024 : 64 * 1024);
        }
    }

    void restoreEarlierBackup() const {
        fs::remove_all(target);
        for (const SharedDrawing& drawing : drawings) {
            if (!drawing.earlier.empty()) writeFile(drawing.targetPath, drawing.earlier);
        }
    }

    // Starts a run of every source folder in a child held at `gate`.
    std::unique_ptr<reliability::RunChild> startRun(const TempDir& program, reliability::StartGate& gate) const {
        return std::make_unique<reliability::RunChild>(engine::Selection{target, sources, false}, program.path(), 0,
                                                       false, &gate);
    }

    TempDir work;
    const std::string target = work / "target";
    std::vector<std::string> sources;
    std::vector<SharedDrawing> drawings;
};

std::set<std::string> filesUnder(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(test_support::hostPath(root))) {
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
        reliability::StartGate gate;
        const auto one = bench.startRun(programOne, gate);
        const auto two = bench.startRun(programTwo, gate);
        gate.open();

        EXPECT_EQ(one->wait(), reliability::RunEnd::AllBackedUp);
        EXPECT_EQ(two->wait(), reliability::RunEnd::AllBackedUp);
        for (const SharedDrawing& drawing : bench.drawings) {
            EXPECT_TRUE(readFile(drawing.targetPath) == drawing.content) << "not its source's bytes: " << drawing.targetPath;
        }
        EXPECT_EQ(test_support::temporariesUnder(bench.target), std::vector<std::string>{});
        EXPECT_EQ(filesUnder(bench.target), expectedFiles);
        for (const TempDir* program : {&programOne, &programTwo}) {
            EXPECT_EQ(reliability::logEntries(program->path()).size(), bench.drawings.size()) << "a line for every file";
            EXPECT_EQ(filesUnder(program->path()),
                      (std::set<std::string>{*program / engine::kTargetFolderFile, *program / engine::kFolderListFile,
                                             *program / engine::kLogFile}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ConcurrentRuns, test_support::kTemporaryKinds, test_support::temporariesName);

}  // namespace
