// A backup killed at any moment loses nothing: every earlier copy is either
// kept or replaced whole, the saved selection is either the old one or the
// new one, and the next run finishes the job and leaves nothing temporary.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "engine/earlier_versions.h"
#include "engine/program_settings.h"
#include "platform/file_ops.h"
#include "platform/path_rules.h"
#include "platform/program_folder.h"
#include "tests/reliability/reliability_support.h"
#include "tests/reliability/run_child.h"
#include "tests/support/recording_observer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::programFile;
using reliability::pseudoRandomContent;
using reliability::RunEnd;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

struct Drawing {
    std::string name;
    std::size_t size;
    bool inEarlierBackup;
};

struct SourceFolder {
    std::string relative;
    std::vector<Drawing> drawings;
};

struct KillPlan {
    const char* name;
    std::vector<SourceFolder> folders;
    int kills;
    std::uint32_t seed;
    unsigned workers;  // files copied at once
    unsigned keepVersions = 0;  // earlier versions kept, by the settings file
};

void PrintTo(const KillPlan& plan, std::ostream* os) { *os << plan.name; }

constexpr std::size_t MiB = 1024 * 1024;
const std::string kOldTargetFile = "/earlier/target\r\n";
const std::string kOldFolderListFile = "/earlier/a\r\n/earlier/b\r\n";

// One drawing as the source holds it and as the earlier backup held it.
struct Copy {
    std::string sourcePath;
    std::string targetPath;
    std::string source;
    std::optional<std::string> earlier;
};

// How the disk looked right after a kill.
struct AfterKill {
    int damaged = 0;       // a drawing neither its earlier copy nor its source
    int selectionLost = 0;  // a selection file neither old nor new, or the list newer than the target
    int replaced = 0;       // drawings already replaced by their source
};

class Interruption : public testing::TestWithParam<KillPlan> {
protected:
    void SetUp() override {
        std::uint32_t seed = GetParam().seed;
        std::string folderList;
        for (const SourceFolder& folder : GetParam().folders) {
            const std::string source = work / folder.relative;
            selection_.sourceFolders.push_back(source);
            folderList += source + "\r\n";
            // Not a drawing: must never reach the target.
            writeFile(programFile(source, "NOTES.TXT"), "not a drawing");
            const std::string destination = platform::destinationFolder(platform::hostStyle(), target_, source);
            for (const Drawing& drawing : folder.drawings) {
                Copy copy{programFile(source, drawing.name.c_str()), destination + drawing.name,
                          pseudoRandomContent(drawing.size, ++seed), std::nullopt};
                if (drawing.inEarlierBackup) copy.earlier = pseudoRandomContent(drawing.size / 2 + 7, ++seed);
                writeFile(copy.sourcePath, copy.source);
                copies_.push_back(std::move(copy));
            }
        }
        newTargetFile_ = target_ + "\r\n";
        newFolderListFile_ = folderList;
    }

    // The target as the earlier backup left it, and the selection that run saved.
    void restoreEarlierState() const {
        fs::remove_all(target_);
        for (const Copy& copy : copies_) {
            if (copy.earlier) writeFile(copy.targetPath, *copy.earlier);
        }
        writeFile(program / engine::kTargetFolderFile, kOldTargetFile);
        writeFile(program / engine::kFolderListFile, kOldFolderListFile);
        fs::remove(program / engine::kLogFile);
        if (GetParam().keepVersions > 0) {
            writeFile(program / engine::kSettingsFile, "keep-versions=" + std::to_string(GetParam().keepVersions));
        }
    }

    static engine::RunSettings settings() {
        engine::RunSettings settings;
        settings.workers = GetParam().workers;
        return settings;
    }

    std::unique_ptr<reliability::RunChild> startRunInChild() const {
        return std::make_unique<reliability::RunChild>(selection_, program.path(), GetParam().workers, true);
    }

    // How long one run takes, from the child's start of it to its end.
    // The median of three runs: one slowed by the rest of the machine (a
    // flush behind someone else's writes) would spread the kills far past
    // the end of a usual run.
    std::chrono::microseconds uninterruptedRunTime() const {
        std::vector<std::chrono::microseconds> times;
        for (int i = 0; i < 3; ++i) {
            restoreEarlierState();
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(startRunInChild()->wait(), RunEnd::AllBackedUp);
            times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
        }
        std::sort(times.begin(), times.end());
        return times[1];
    }

    AfterKill inspectAfterKill(int kill) const {
        AfterKill seen;
        for (const Copy& copy : copies_) {
            if (!fs::exists(copy.targetPath)) {
                if (copy.earlier) {
                    ++seen.damaged;
                    ADD_FAILURE() << "kill " << kill << ": earlier copy gone: " << copy.targetPath;
                }
                continue;
            }
            const std::string now = readFile(copy.targetPath);
            if (GetParam().keepVersions > 0 && copy.earlier) {
                const std::vector<std::string> versions = versionsOf(copy);
                for (const std::string& version : versions) {
                    if (readFile(version) != *copy.earlier) {
                        ++seen.damaged;
                        ADD_FAILURE() << "kill " << kill << ": damaged version " << version;
                    }
                }
                if (now == copy.source && versions.empty()) {
                    ++seen.damaged;
                    ADD_FAILURE() << "kill " << kill << ": replaced without a version: " << copy.targetPath;
                }
            }
            if (now == copy.source) {
                ++seen.replaced;
            } else if (!copy.earlier || now != *copy.earlier) {
                ++seen.damaged;
                ADD_FAILURE() << "kill " << kill << ": damaged copy (" << now.size() << " bytes): " << copy.targetPath;
            }
        }
        // A success line is written only after its copy is in place.
        for (const std::string& entry : reliability::logEntries(program.path())) {
            const std::string suffix = " - Backup Successfull";
            if (entry.size() < suffix.size() || entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
            const std::string sourcePath = entry.substr(0, entry.size() - suffix.size());
            const auto copy = std::find_if(copies_.begin(), copies_.end(), [&](const Copy& c) { return c.sourcePath == sourcePath; });
            if (copy == copies_.end() || readFile(copy->targetPath) != copy->source) {
                ++seen.damaged;
                ADD_FAILURE() << "kill " << kill << ": logged as backed up but not in place: " << sourcePath;
            }
        }
        const std::string targetFile = readFile(program / engine::kTargetFolderFile);
        const std::string folderListFile = readFile(program / engine::kFolderListFile);
        const bool targetOld = targetFile == kOldTargetFile, targetNew = targetFile == newTargetFile_;
        const bool listOld = folderListFile == kOldFolderListFile, listNew = folderListFile == newFolderListFile_;
        if (!(targetOld || targetNew) || !(listOld || listNew) || (listNew && targetOld)) {
            ++seen.selectionLost;
            ADD_FAILURE() << "kill " << kill << ": selection files hold\n" << targetFile << "\nand\n" << folderListFile;
        }
        return seen;
    }

    void expectFinishedBackup() const {
        std::set<std::string> expectedFiles;
        for (const Copy& copy : copies_) {
            expectedFiles.insert(copy.targetPath);
            EXPECT_EQ(readFile(copy.targetPath), copy.source) << copy.targetPath;
        }
        std::set<std::string> files;  // the temporary and the non-drawings must be absent too
        for (const Copy& copy : copies_) {
            if (GetParam().keepVersions == 0) break;
            const std::vector<std::string> versions = versionsOf(copy);
            // A run killed between keeping a version and replacing the
            // backup leaves the next run to keep it once more.
            EXPECT_LE(versions.size(), GetParam().keepVersions) << copy.targetPath;
            bool earlierKept = false;
            for (const std::string& version : versions) {
                const std::string bytes = readFile(version);
                const bool ofEarlier = copy.earlier && bytes == *copy.earlier;
                earlierKept = earlierKept || ofEarlier;
                EXPECT_TRUE(ofEarlier || bytes == copy.source) << "damaged version " << version;
            }
            EXPECT_EQ(earlierKept, copy.earlier.has_value()) << copy.targetPath;
            expectedFiles.insert(versions.begin(), versions.end());
        }
        for (const auto& entry : fs::recursive_directory_iterator(test_support::hostPath(target_))) {
            if (!entry.is_directory()) files.insert(entry.path().string());
        }
        EXPECT_EQ(files, expectedFiles);
        EXPECT_EQ(readFile(program / engine::kTargetFolderFile), newTargetFile_);
        EXPECT_EQ(readFile(program / engine::kFolderListFile), newFolderListFile_);
        EXPECT_EQ(test_support::temporariesUnder(program.path()), std::vector<std::string>{});
    }

    std::vector<std::string> versionsOf(const Copy& copy) const {
        return engine::earlierVersionsOfSource(platform::hostStyle(), target_, copy.sourcePath);
    }

    TempDir program;
    TempDir work;
    const std::string target_ = work / "target";
    engine::Selection selection_{target_, {}, false};
    std::vector<Copy> copies_;
    std::string newTargetFile_;
    std::string newFolderListFile_;
};

TEST_P(Interruption, KilledRunLosesNothingAndTheNextRunFinishesTheBackup) {
    const KillPlan& plan = GetParam();
    const std::chrono::microseconds runTime = uninterruptedRunTime();
    // Every fourth kill falls early, where the selection files are written;
    // the rest anywhere in the run and a little past it.
    std::mt19937 random(plan.seed);
    std::uniform_int_distribution<long> early(0, runTime.count() / 10);
    std::uniform_int_distribution<long> anywhere(0, runTime.count() * 11 / 10);

    AfterKill total;
    int killedBeforeAnyCopy = 0, killedMidway = 0, finishedFirst = 0;
    const int drawings = static_cast<int>(copies_.size());
    // Kills that all miss the copies prove nothing about a half-made copy.
    // Where the copies are a small part of the run (a slow flush, a busy
    // machine), more kills are made, up to four times the plan, until
    // enough have landed among them.
    const int kills = reliability::killsOnThisHost(plan.kills);
    const int enoughMidway = std::max(1, kills / 20);
    int kill = 0;
    for (; kill < kills || (killedMidway < enoughMidway && kill < 4 * kills); ++kill) {
        const long delay = kill % 4 == 0 ? early(random) : anywhere(random);
        restoreEarlierState();
        const std::unique_ptr<reliability::RunChild> child = startRunInChild();
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        const RunEnd ended = child->end();
        if (ended != RunEnd::Ended) {
            ++finishedFirst;
            EXPECT_EQ(ended, RunEnd::AllBackedUp);
        }

        const AfterKill seen = inspectAfterKill(kill);
        total.damaged += seen.damaged;
        total.selectionLost += seen.selectionLost;
        if (seen.replaced == 0) ++killedBeforeAnyCopy;
        else if (seen.replaced < drawings) ++killedMidway;

        test_support::RecordingObserver observer;
        const engine::RunCounts counts =
            engine::runBackup(selection_, program.path(), observer, platform::flushFileSystem, settings());
        EXPECT_EQ(counts.processed, drawings);
        EXPECT_EQ(counts.backedUp, drawings);
        EXPECT_EQ(counts.notBackedUp, 0);
        EXPECT_TRUE(observer.runFailures.empty());
        expectFinishedBackup();
        if (HasFailure()) {
            ADD_FAILURE() << "seed " << plan.seed << ", kill " << kill << " after " << delay << " us";
            break;
        }
    }

    reliability::printFigure(std::string("interruption ") + plan.name + ", " + std::to_string(plan.workers) +
                             " workers: run " + std::to_string(runTime.count()) +
                             " us, kills " + std::to_string(kill) + " (before any copy " +
                             std::to_string(killedBeforeAnyCopy) + ", midway " + std::to_string(killedMidway) +
                             ", run had finished " + std::to_string(finishedFirst) + "), earlier copies damaged " +
                             std::to_string(total.damaged) + ", selections lost " + std::to_string(total.selectionLost));
    EXPECT_EQ(total.damaged, 0);
    EXPECT_EQ(total.selectionLost, 0);
    EXPECT_GE(killedMidway, enoughMidway) << "too few kills landed among the copies";
}

const std::vector<SourceFolder> kLargeAndSmallDrawings = {
    {"src/jobs/2001", {{"BIG1.DWG", 3 * MiB, true}, {"PLAN.DWG", 20000, true}, {"new.dwg", 5000, false}}},
    {"src/jobs/2002",
     {{"BIG2.DWG", 2 * MiB, true}, {"a.dwg", 1, true}, {"B.DWG", 8192, false}, {"C.DWG", 0, true}, {"d.DWG", 70000, true}}},
    {"src/archive/old", {{"BIG3.DWG", 3 * MiB / 2, false}, {"E.DWG", 300, true}, {"F.DWG", 4000, true}}}};

const std::vector<SourceFolder> kManySmallFolders = {
    {"src/a", {{"1.DWG", 100, true}, {"2.DWG", 2000, true}, {"3.DWG", 30000, false}}},
    {"src/b", {{"1.DWG", 0, false}, {"2.DWG", 65536, true}}},
    {"src/c/d", {{"x.dwg", 12000, true}, {"y.dwg", 5, true}, {"z.dwg", 40000, true}}},
    {"src/c/e", {{"only.dwg", 9000, true}}},
    {"src/f", {{"1.DWG", 700, true}, {"2.DWG", 7000, false}, {"3.DWG", 70000, true}, {"4.DWG", 1, true}}},
    {"src/g/h/i", {{"deep.dwg", 25000, true}}}};

// Each tree with one worker and with a worker for every folder, so that a
// kill also falls while several copies are under way at once.
INSTANTIATE_TEST_SUITE_P(
    Plans, Interruption,
    testing::Values(KillPlan{"LargeAndSmallDrawings", kLargeAndSmallDrawings, 120, 20011008, 1},
                    KillPlan{"LargeAndSmallDrawingsAtOnce", kLargeAndSmallDrawings, 120, 20011009, 3},
                    KillPlan{"ManySmallFolders", kManySmallFolders, 100, 19990101, 1},
                    KillPlan{"ManySmallFoldersAtOnce", kManySmallFolders, 100, 19990102, 6},
                    KillPlan{"LargeAndSmallDrawingsKeepingVersions", kLargeAndSmallDrawings, 100, 20011010, 3, 2}),
    [](const testing::TestParamInfo<KillPlan>& info) { return std::string(info.param.name); });

}  // namespace
