// A run killed at any moment leaves a log that lacks only the lines of the
// copies its last moments made, once the journal's lines are folded in: the
// copies on disk without a line are counted against what the log may hold
// unwritten (a line per worker between its copy and its line, and one
// gathering of lines on their way to the journal). The kill comes from a
// copy itself, after its k-th copy, so the moments are the same on a loaded
// machine, and the gathering is cut to a line so that the bound is a count.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "engine/log_journal.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/child.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kWorkers = 4;
// Copies made whose line is not yet added (one a worker), the line waiting
// for the journal and the one being written to it.
constexpr std::size_t kMostUnlogged = kWorkers + 2;

struct Folder {
    int files;
    std::size_t size;
};

struct Layout {
    const char* name;
    std::vector<Folder> folders;
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class LogBound : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        int number = 0;
        for (const Folder& folder : GetParam().folders) {
            const std::string source = work / ("jobs" + std::to_string(number++));
            for (int i = 0; i < folder.files; ++i) {
                test_support::writeFile(source + "/" + std::to_string(i) + ".dwg", std::string(folder.size, 'd'));
            }
            selection.sourceFolders.push_back(source);
            files += folder.files;
        }
    }

    // Runs the backup in a child that kills itself right after its
    // `copies`-th copy; returns how the child ended.
    int runKilledAfter(int copies) {
        return test_support::runInChild([&] {
            engine::RunSettings settings;
            settings.workers = kWorkers;
            settings.logGathering = {1, std::chrono::hours(1)};
            std::atomic<int> made{0};
            settings.copy = [&](const std::string& source, const std::string& target, platform::TargetFolder folder,
                                platform::WriteBack writeBack, platform::UnchangedBy unchanged,
                         std::chrono::milliseconds settle) {
                platform::copyFile(source, target, folder, writeBack, unchanged, settle);
                if (++made == copies) ::raise(SIGKILL);
            };
            test_support::RecordingObserver observer;
            engine::runBackup(selection, program.path(), observer, [](const std::string&) {}, settings);
            return 0;
        });
    }

    // The drawings under the target's name, whole: each copy takes its name
    // only once complete.
    std::vector<std::string> copiesMade() const {
        std::vector<std::string> made;
        if (!fs::exists(target)) return made;
        for (const auto& entry : fs::recursive_directory_iterator(target)) {
            if (entry.is_regular_file() && entry.path().extension() == ".dwg") made.push_back(entry.path().string());
        }
        return made;
    }

    void startAfresh() const {
        fs::remove_all(target);
        fs::remove(engine::logPath(program.path()));
        fs::remove(engine::logJournalPath(program.path()));
    }

    test_support::TempDir program;
    test_support::TempDir work;
    const std::string target = work / "target";
    engine::Selection selection{target, {}, false};
    int files = 0;
};

TEST_P(LogBound, AKilledRunsLogLacksOnlyTheLinesOfItsLastCopies) {
    for (const int kill : {1, 2, 5, files / 4, files / 2, files - 3, files - 1}) {
        SCOPED_TRACE("killed after copy " + std::to_string(kill));
        startAfresh();
        ASSERT_EQ(runKilledAfter(kill), 128 + SIGKILL);
        engine::foldLogJournal(program.path());

        const std::vector<std::string> made = copiesMade();
        ASSERT_GE(made.size(), static_cast<std::size_t>(kill));
        std::vector<std::size_t> folderOfLine;
        for (const std::string& entry : reliability::logEntries(program.path())) {
            const std::string suffix = " - Backup Successfull";
            ASSERT_TRUE(entry.ends_with(suffix)) << entry;
            const std::string source = entry.substr(0, entry.size() - suffix.size());
            const std::string copy = platform::destinationFolder(platform::hostStyle(), target,
                                                                 fs::path(source).parent_path().string()) +
                                     fs::path(source).filename().string();
            EXPECT_TRUE(fs::exists(copy)) << "a line for a copy that is not there: " << entry;
            folderOfLine.push_back(std::stoul(fs::path(source).parent_path().filename().string().substr(4)));
        }
        EXPECT_LE(made.size() - std::min(made.size(), folderOfLine.size()), kMostUnlogged)
            << made.size() << " copies, " << folderOfLine.size() << " lines";
        EXPECT_LE(folderOfLine.size(), made.size()) << "a line twice";
        EXPECT_TRUE(std::is_sorted(folderOfLine.begin(), folderOfLine.end())) << "lines out of the list's order";
        EXPECT_FALSE(fs::exists(engine::logJournalPath(program.path()))) << "the journal outlives its fold";
    }
}

// The next run puts a killed run's held lines into the log before its own.
TEST_P(LogBound, TheNextRunFoldsTheKilledRunsLinesIntoTheLogFirst) {
    startAfresh();
    ASSERT_EQ(runKilledAfter(files / 2), 128 + SIGKILL);
    const std::size_t made = copiesMade().size();
    test_support::RecordingObserver observer;
    engine::RunSettings settings;
    settings.workers = kWorkers;
    engine::runBackup(selection, program.path(), observer, [](const std::string&) {}, settings);

    EXPECT_GE(reliability::logEntries(program.path()).size() + kMostUnlogged, made + files);
    EXPECT_FALSE(fs::exists(engine::logJournalPath(program.path())));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LogBound,
    testing::Values(Layout{"ManySmall", {{120, 1024}, {120, 1024}, {120, 1024}, {120, 1024}}},
                    // Every line behind the large one waits for it in order.
                    Layout{"OneLargeInFront", {{1, std::size_t{64} << 20}, {300, 1024}}},
                    Layout{"FewLarge", {{8, std::size_t{4} << 20}, {8, std::size_t{4} << 20}}}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
