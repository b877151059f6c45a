// What the user reads of each kind of failure: the message boxes of the start
// and of one run, and the log's lines, every one naming the path that failed.

#include <QTest>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/backup_log.h"
#include "engine/selection.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "tests/support/log_entries.h"
#include "tests/windows/window_fixture.h"

namespace windows_test {
namespace {

// The program folder, a source folder holding plan.dwg, and the folder it
// is mirrored to under the target; each case breaks one of them.
struct Paths {
    std::string program;
    std::string source;
    std::string target;
    // The target followed by the source's whole path: /t/backup and /t/jobs/2001 give
    // /t/backup/t/jobs/2001/. It ends in a slash, so file names are appended to it directly.
    std::string mirror;
};

// One way for a backup to fail, and what the user must then read. The table is built before any
// temporary folder exists, so the sources use a placeholder and the expected texts are functions,
// called with the real paths once the run is over.
struct FailureCase {
    const char* name;
    // Takes the paths by reference that can be changed: a case that moves the target or mirror
    // changes what the two functions below are given.
    std::function<void(Paths&)> arrange;  // after the selection is written
    std::vector<std::string> sources;           // "{source}" stands for the source folder
    // Compared in the order shown, unlike the log lines, so the sequence matters.
    std::function<std::vector<std::string>(const Paths&)> boxes;  // at start, then during the run
    std::function<std::vector<std::string>(const Paths&)> logged;  // without stamps, sorted
};

// GoogleTest finds this by its name and argument type, and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// A name that fits a folder but pushes the path of its copy past the host's
// limit on a whole path.
const std::string kLongName = std::string(200, 'n') + ".dwg";

void makeFolderOf(const std::string& path) { test_support::makeFolders(path); }

// The window fixture is already a test class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second testing::Test base.
class FailureText : public WindowTest, public testing::WithParamInterface<FailureCase> {
protected:
    FailureText() {
        paths.program = programFolder.path();
        paths.source = disk / "jobs/2001";
        paths.target = disk / "backup";
        paths.mirror = paths.target + paths.source + "/";
        test_support::writeFile(paths.source + "/plan.dwg", "plan");
        test_support::makeFolders(paths.target);
    }

    Paths paths;
};

TEST_P(FailureText, NamesTheOperationThePathAndTheHostsDescription) {
    const FailureCase& c = GetParam();
    std::vector<std::string> sources;
    // Only the exact placeholder is replaced. Other entries pass through as they are, which is how
    // the blank entry reaches the saved selection.
    for (const std::string& s : c.sources) sources.push_back(s == "{source}" ? paths.source : s);
    writeSelection(paths.target, sources);
    // Must stand between writing the selection and starting the program: some cases replace or
    // rewrite the saved target file, and a faulty one has to be in place when the start loads it.
    c.arrange(paths);

    startProgram();
    click("Form1", "Command1");
    // Boxes and log are complete only when the run has ended, so without a summary the test stops
    // here.
    ASSERT_TRUE(waitForSummary());

    std::vector<std::string> boxes;
    for (const Message& shown : messages.shown) {
        boxes.push_back(shown.text);
        EXPECT_EQ(shown.title, "Brisquel Drawing Backup");
        EXPECT_EQ(shown.icon, windows::MessageIcon::Critical);
    }
    EXPECT_EQ(boxes, c.boxes(paths));
    std::vector<std::string> logged = test_support::logEntries(engine::logPath(paths.program));
    // Sorting makes the order of copying irrelevant, but a case that expects several lines must
    // list them in byte order.
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, c.logged(paths));
}

// An empty list of texts; the cases whose log must have no entries use it for that as well.
const auto kNoBoxes = [](const Paths&) { return std::vector<std::string>{}; };

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureText,
    testing::Values(
        FailureCase{"TargetFolderFileIsAFolder",
                    [](Paths& p) {
                        // The file must be removed before a folder can take its name. The start
                        // then fails to load it and the run fails to save it, which gives the two
                        // boxes below in that order.
                        std::filesystem::remove(platform::programFile(p.program, engine::kTargetFolderFile));
                        makeFolderOf(platform::programFile(p.program, engine::kTargetFolderFile));
                    },
                    {},
                    [](const Paths& p) {
                        const std::string file = platform::programFile(p.program, engine::kTargetFolderFile);
                        return std::vector<std::string>{
                            "Cannot load the target folder from " + file + ": Is a directory",
                            "Cannot save the target folder to " + file + ": Is a directory"};
                    },
                    kNoBoxes},
        FailureCase{"LogIsAFolder",
                    [](Paths& p) { makeFolderOf(engine::logPath(p.program)); },
                    {"{source}"},
                    [](const Paths& p) {
                        // With a folder in the log's place no line can be written, so the failure
                        // is expected in a box and the list of entries stays empty.
                        return std::vector<std::string>{"Cannot write to the log " + engine::logPath(p.program) +
                                                        ": Is a directory"};
                    },
                    kNoBoxes},
        FailureCase{"MirrorFolderBlockedByAPlainFile",
                    [](Paths& p) {
                        // Where the mirror of the source's parent folder must go.
                        test_support::writeFile(p.target + p.source.substr(0, p.source.rfind('/')), "a plain file");
                    },
                    {"{source}"},
                    kNoBoxes,
                    [](const Paths& p) {
                        // For a source /t/jobs/2001 the plain file sits at /t/jobs under the
                        // target, so the folder 2001 cannot be made beneath it. The failure is
                        // logged once for the source folder, with a slash at its end, and plan.dwg
                        // gets no line.
                        return std::vector<std::string>{p.source + "/ - Not a directory (creating " + p.target +
                                                        p.source + ")"};
                    }},
        FailureCase{"CopyTargetIsAFolder",
                    [](Paths& p) { makeFolderOf(p.mirror + "plan.dwg"); },
                    {"{source}"},
                    kNoBoxes,
                    [](const Paths& p) {
                        // The mirror folder itself is sound here, so the line names the drawing
                        // and its copy, not the source folder.
                        return std::vector<std::string>{p.source + "/plan.dwg - Is a directory (copying to " +
                                                        p.mirror + "plan.dwg)"};
                    }},
        FailureCase{"EarlierCopyIsReadOnly",
                    [](Paths& p) {
                        test_support::writeFile(p.mirror + "plan.dwg", "earlier");
                        // The content has to be written before write permission is taken away. A
                        // failed assertion leaves only this lambda: the test is marked as failed
                        // but still runs on.
                        ASSERT_EQ(::chmod((p.mirror + "plan.dwg").c_str(), 0444), 0);
                    },
                    {"{source}"},
                    kNoBoxes,
                    [](const Paths& p) {
                        return std::vector<std::string>{p.source + "/plan.dwg - Permission denied (copying to " +
                                                        p.mirror + "plan.dwg)"};
                    }},
        FailureCase{"CopyPathOverTheLengthLimit",
                    [](Paths& p) {
                        // The mirror folder just fits in a path; the copy of a
                        // long name in it does not.
                        while (p.target.size() + p.source.size() < 3900) p.target += "/" + std::string(100, 'd');
                        // Each turn of the loop adds 101 bytes, so target and source together end
                        // between 3900 and 4000. With the slash, plan.dwg needs at most 4009 bytes
                        // and fits, while the 204-byte long name needs at least 4105, past Linux's
                        // limit of 4096. The mirror must be worked out again because the expected
                        // lines read it.
                        p.mirror = p.target + p.source + "/";
                        // The selection was saved with the shorter target, so the file is written
                        // again with the lengthened one.
                        platform::writeLinesAtomically(platform::programFile(p.program, engine::kTargetFolderFile),
                                                       {p.target});
                        test_support::writeFile(p.source + "/" + kLongName, "long");
                    },
                    {"{source}"},
                    kNoBoxes,
                    [](const Paths& p) {
                        // One file that fails does not stop the next. The long name starts with
                        // 'n' and so sorts before plan.dwg.
                        return std::vector<std::string>{p.source + "/" + kLongName +
                                                            " - File name too long (writing " + p.mirror + kLongName +
                                                            ")",
                                                        p.source + "/plan.dwg - Backup Successfull"};
                    }},
        FailureCase{"BlankEntry", [](Paths&) {}, {"", "{source}"}, kNoBoxes,
                    [](const Paths& p) {
                        // The raw string begins with two real quote marks, which stand for the
                        // empty entry in the log. The entry fails alone and the source after it is
                        // still backed up; a quote mark sorts before the slash of a path.
                        return std::vector<std::string>{R"("" - Folder has no root and cannot be mirrored)",
                                                        p.source + "/plan.dwg - Backup Successfull"};
                    }}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

class FolderListFailureText : public WindowTest {};

// Opened by a double click after it was deleted: in the main window and in
// the browser, the box names the folder.
TEST_F(FolderListFailureText, AFolderGoneBeforeItIsOpenedIsNamed) {
    const std::string gone = disk / "gone";
    startProgram();
    for (const char* window : {"Form1", "Form2"}) {
        SCOPED_TRACE(window);
        if (std::string(window) == "Form2") click("Form1", "Command4");
        // Made anew on each turn, because the turn before removed it.
        test_support::makeFolders(gone);
        auto* dir1 = control<windows::FolderList>(window, "Dir1");
        // The list is pointed at the parent while the folder exists, and the folder is removed
        // only afterwards, so the entry opened below is out of date. Removed any earlier, it would
        // not be there to open.
        dir1->setPath("/", disk.path());
        std::filesystem::remove(gone);
        // Drops whatever was shown before, so that the count of one below covers this opening
        // alone.
        messages.shown.clear();

        openFolder(dir1, gone);

        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Cannot open the folder " + gone + ": No such file or directory");
        EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
        // A failed opening must leave the list at the folder it was showing.
        EXPECT_EQ(dir1->path(), disk.path());
    }
}

}  // namespace
}  // namespace windows_test
