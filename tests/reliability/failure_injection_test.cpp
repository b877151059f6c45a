// Failures made during a real run, each in a way that holds for root: the
// run reports each one, goes on, keeps its counts honest and changes nothing
// in the target but the copies that succeed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "platform/file_ops.h"
#include "platform/process_setup.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/child.h"
#include "tests/support/recording_observer.h"
#include "tests/support/run_counts.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using reliability::entryOf;
using reliability::snapshot;
using reliability::Tree;
using test_support::Counts;
using test_support::makeFolders;
using test_support::readFile;
using test_support::TempDir;
using test_support::writeFile;

const std::string kNoSuchFile = "No such file or directory";

// Two source folders with an earlier backup of each, and the selection an
// earlier run saved.
class FailureBench {
public:
    FailureBench() {
        long time = 1000000000;
        for (const std::string& source : {one + "/A.DWG", one + "/B.DWG", two + "/C.DWG"}) {
            writeFile(source, "drawing " + source);
            test_support::setModificationTime(source, time += 3600);
            writeFile(mirror(source), "earlier " + source);
        }
        writeFile(program / engine::kTargetFolderFile, "/earlier/target\r\n");
        writeFile(program / engine::kFolderListFile, "/earlier/a\r\n");
    }

    // The mirror of a source path under the target.
    std::string mirror(const std::string& source) const { return target + source; }

    // One backup of the bench's selection, reported to its observer.
    engine::RunCounts run() { return engine::runBackup(selection, program.path(), observer, platform::flushFileSystem); }

    // The first progress text naming `path` runs `action` once, just before
    // that copy.
    void beforeCopyOf(const std::string& path, std::function<void()> action) {
        observer.beforeCopy = [path, action, done = false](const std::string& progress) mutable {
            if (!done && progress.find(path) != std::string::npos) {
                done = true;
                action();
            }
        };
    }

    TempDir program;
    TempDir work;
    const std::string target = work / "target";
    const std::string one = work / "src/one";
    const std::string two = work / "src/two";
    engine::Selection selection{target, {one, two}, false};
    test_support::RecordingObserver observer;
};

// What one injected failure must leave.
struct Outcome {
    Counts counts;
    std::vector<std::string> log;            // log entries, in any order
    std::vector<std::string> copied;         // source paths whose copy must succeed
    std::size_t runFailures = 0;
    bool sourcesKept = true;                 // the failure itself leaves the sources as they were
    std::string targetRoot;                  // the tree that must change only by `copied`; the target if empty
};

struct InjectedFailure {
    const char* name;
    std::function<Outcome(FailureBench&)> arrange;
};

void PrintTo(const InjectedFailure& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The tree as it must be after the run: as before, with each copied source in place.
Tree withCopies(Tree tree, const std::string& root, const std::vector<std::string>& copied, const FailureBench& bench) {
    for (const std::string& source : copied) tree[fs::relative(bench.mirror(source), root).string()] = entryOf(source);
    return tree;
}

class InjectedFailures : public testing::TestWithParam<InjectedFailure> {};

TEST_P(InjectedFailures, ReportedAndTheRunGoesOnChangingNothingElse) {
    FailureBench bench;
    const Outcome expected = GetParam().arrange(bench);
    const std::string root = expected.targetRoot.empty() ? bench.target : expected.targetRoot;
    const Tree targetBefore = snapshot(root);
    const Tree sourcesBefore = snapshot(bench.work / "src");
    const Tree expectedTarget = withCopies(targetBefore, root, expected.copied, bench);

    const engine::RunCounts counts = bench.run();

    EXPECT_EQ(test_support::countsOf(counts), expected.counts);
    EXPECT_EQ(counts.backedUp + counts.notBackedUp, counts.processed);
    EXPECT_EQ(sorted(reliability::logEntries(bench.program.path())), sorted(expected.log));
    EXPECT_EQ(bench.observer.runFailures.size(), expected.runFailures);
    EXPECT_EQ(snapshot(root), expectedTarget);
    if (expected.sourcesKept) {
        EXPECT_EQ(snapshot(bench.work / "src"), sourcesBefore);
    }
    // Each selection file holds the new selection, or is the folder it was.
    std::string folderList;
    for (const std::string& folder : bench.selection.sourceFolders) folderList += folder + "\r\n";
    for (const auto& [file, content] : {std::pair{engine::kTargetFolderFile, bench.selection.targetFolder + "\r\n"},
                                        std::pair{engine::kFolderListFile, folderList}}) {
        const std::string path = bench.program / file;
        EXPECT_EQ(fs::is_directory(path) ? readFile(path + "/inside") : readFile(path),
                  fs::is_directory(path) ? "kept" : content) << path;
    }
    EXPECT_EQ(test_support::temporariesUnder(bench.program.path()), std::vector<std::string>{});
}

// Every file of the bench copied, but `failed` (if given) with `description`.
Outcome copiesBut(const FailureBench& b, const std::string& failed = "", const std::string& description = "") {
    Outcome outcome;
    outcome.counts = {3, failed.empty() ? 3 : 2, failed.empty() ? 0 : 1};
    for (const std::string& source : {b.one + "/A.DWG", b.one + "/B.DWG", b.two + "/C.DWG"}) {
        if (source == failed) {
            outcome.log.push_back(source + " - " + description);
        } else {
            outcome.log.push_back(source + " - Backup Successfull");
            outcome.copied.push_back(source);
        }
    }
    return outcome;
}

// A selection file that cannot be replaced: the user is told once, and the
// backup itself is done.
Outcome selectionFileHeldByAFolder(FailureBench& b, const char* file) {
    fs::remove(b.program / file);
    makeFolders(b.program / file);
    writeFile(b.program / file + "/inside", "kept");
    Outcome outcome = copiesBut(b);
    outcome.runFailures = 1;
    return outcome;
}

const InjectedFailure kFailures[] = {
    {"SourceVanishesBeforeItsCopy",
     [](FailureBench& b) {
         const std::string gone = b.one + "/B.DWG";
         b.beforeCopyOf(gone, [gone] { fs::remove(gone); });
         Outcome outcome = copiesBut(b, gone, kNoSuchFile);
         outcome.sourcesKept = false;
         return outcome;
     }},
    {"TargetNameHeldByAFolder",
     [](FailureBench& b) {
         const std::string held = b.mirror(b.one + "/B.DWG");
         fs::remove(held);
         writeFile(held + "/inside", "kept");
         return copiesBut(b, b.one + "/B.DWG", "Is a directory (copying to " + held + ")");
     }},
    {"SourceFolderRemovedDuringTheRun",
     [](FailureBench& b) {
         // Whichever file of the folder comes first, the folder is gone
         // before its copy; the listing already holds both names.
         b.observer.beforeCopy = [&b](const std::string& progress) {
             if (progress.find(b.one + "/") != std::string::npos && fs::exists(b.one)) fs::remove_all(b.one);
         };
         Outcome outcome;
         outcome.counts = {3, 1, 2};
         outcome.log = {b.one + "/A.DWG - " + kNoSuchFile, b.one + "/B.DWG - " + kNoSuchFile,
                        b.two + "/C.DWG - Backup Successfull"};
         outcome.copied = {b.two + "/C.DWG"};
         outcome.sourcesKept = false;
         return outcome;
     }},
    {"TargetFolderFileHeldByAFolder", [](FailureBench& b) { return selectionFileHeldByAFolder(b, engine::kTargetFolderFile); }},
    {"FolderListFileHeldByAFolder", [](FailureBench& b) { return selectionFileHeldByAFolder(b, engine::kFolderListFile); }},
    {"TargetIsItsOwnSource",
     [](FailureBench& b) {
         // An empty target mirrors every folder onto itself.
         b.selection.targetFolder = "";
         Outcome outcome;
         outcome.counts = {3, 0, 3};
         for (const std::string& source : {b.one + "/A.DWG", b.one + "/B.DWG", b.two + "/C.DWG"}) {
             outcome.log.push_back(source + " - Source and target are the same file");
         }
         outcome.targetRoot = b.work.path();  // sources, earlier backup and all
         return outcome;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, InjectedFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<InjectedFailure>& info) { return std::string(info.param.name); });

TEST(InjectedFailuresTogether, OneRunMeetsThemAllAndItsCountsAddUp) {
    FailureBench b;
    const std::string vanishing = b.one + "/B.DWG";
    const std::string held = b.one + "/HELD.DWG";
    const std::string readOnly = b.one + "/RO.DWG";
    const std::string big = b.one + "/BIG.DWG";
    const std::string blocked = b.work / "src/blocked";
    const std::string removed = b.work / "src/removed";
    const std::string selfLinked = b.work / "src/self";
    for (const std::string& source : {held, readOnly, blocked + "/X.DWG", removed + "/R1.DWG", removed + "/R2.DWG",
                                      selfLinked + "/S.DWG"}) {
        writeFile(source, "drawing " + source);
    }
    writeFile(big, std::string(256 * 1024, 'b'));
    writeFile(b.mirror(big), "earlier big");
    writeFile(b.mirror(held) + "/inside", "a folder where the copy must go");
    writeFile(b.mirror(readOnly), "earlier read-only");
    ASSERT_EQ(chmod(b.mirror(readOnly).c_str(), 0444), 0);
    writeFile(b.target + b.work.path() + "/src/blocked", "a plain file where a mirror folder must go");
    writeFile(b.mirror(removed + "/R1.DWG"), "earlier r1");
    // A mirror folder that is a link to its own source: each copy would land on itself.
    fs::create_symlink(selfLinked, b.mirror(selfLinked));
    for (const char* file : {engine::kLogFile, engine::kTargetFolderFile, engine::kFolderListFile}) {
        fs::remove(b.program / file);
        makeFolders(b.program / file);
    }
    b.selection.sourceFolders = {b.one, blocked, removed, selfLinked, b.two};
    b.observer.beforeCopy = [&](const std::string& progress) {
        if (progress.find(vanishing) != std::string::npos) fs::remove(vanishing);
        if (progress.find(removed + "/") != std::string::npos && fs::exists(removed)) fs::remove_all(removed);
    };

    const Tree targetBefore = snapshot(b.target);
    const Tree programBefore = snapshot(b.program.path());
    const Tree selfBefore = snapshot(selfLinked);

    // The write limit holds only in the child; the counts come back through a pipe.
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const int code = test_support::runInChild([&] {
        test_support::limitFileSize(64 * 1024);
        platform::prepareProcess();
        const engine::RunCounts counts = b.run();
        const std::int64_t report[4] = {counts.processed, counts.backedUp, counts.notBackedUp,
                                        static_cast<std::int64_t>(b.observer.runFailures.size())};
        return write(results[1], report, sizeof report) == static_cast<ssize_t>(sizeof report) ? 0 : 1;
    });
    close(results[1]);
    std::int64_t report[4] = {-1, -1, -1, -1};
    EXPECT_EQ(read(results[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
    close(results[0]);
    ASSERT_EQ(code, 0);

    // Backed up: A and C. Not: the vanished, held, read-only and too big
    // files, the blocked folder, both files of the removed folder, the file
    // of the self-linked folder.
    EXPECT_EQ(report[0], 10);
    EXPECT_EQ(report[1], 2);
    EXPECT_EQ(report[2], 8);
    EXPECT_EQ(report[1] + report[2], report[0]);
    EXPECT_EQ(report[3], 1) << "run failures (log and selection files) are told once";
    EXPECT_EQ(snapshot(b.target), withCopies(targetBefore, b.target, {b.one + "/A.DWG", b.two + "/C.DWG"}, b));
    EXPECT_EQ(snapshot(b.program.path()), programBefore);
    EXPECT_EQ(snapshot(selfLinked), selfBefore);
}

}  // namespace
