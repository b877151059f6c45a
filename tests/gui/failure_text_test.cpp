// What the user reads of each kind of failure: the message boxes of the start
// and of one run, and the log's lines, every one naming the path that failed.

#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "engine/backup_log.h"
#include "engine/selection.h"
#include "platform/file_ops.h"
#include "platform/folder_chain.h"
#include "platform/listing.h"
#include "platform/path_rules.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "tests/support/host_fixture.h"
#include "tests/support/log_entries.h"
#include "tests/gui/window_fixture.h"

namespace gui_test {
namespace {

// The program folder, a source folder holding plan.dwg, and the folder it
// is mirrored to under the target; each case breaks one of them.
struct Paths {
    std::string program;
    std::string source;
    std::string target;
    std::string mirror;
};

struct FailureCase {
    const char* name;
    std::function<void(Paths&)> arrange;  // after the selection is written
    std::vector<std::string> sources;           // "{source}" stands for the source folder
    std::function<std::vector<std::string>(const Paths&)> boxes;  // at start, then during the run
    std::function<std::vector<std::string>(const Paths&)> logged;  // without stamps, sorted
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

void makeFolderOf(const std::string& path) { test_support::makeFolders(path); }

// `name` in `folder`, in the host's form.
std::string in(const std::string& folder, const std::string& name) {
    return folder + platform::separator(platform::hostStyle()) + name;
}

using test_support::descriptionOf;

class FailureText : public WindowTest, public testing::WithParamInterface<FailureCase> {
protected:
    FailureText() {
        paths.program = programFolder.path();
        paths.source = disk / "jobs/2001";
        paths.target = disk / "backup";
        paths.mirror = platform::destinationFolder(platform::hostStyle(), paths.target, paths.source);
        test_support::writeFile(in(paths.source, "plan.dwg"), "plan");
        test_support::makeFolders(paths.target);
    }

    Paths paths;
};

TEST_P(FailureText, NamesTheOperationThePathAndTheHostsDescription) {
    const FailureCase& c = GetParam();
    std::vector<std::string> sources;
    for (const std::string& s : c.sources) sources.push_back(s == "{source}" ? paths.source : s);
    writeSelection(paths.target, sources);
    c.arrange(paths);

    startProgram();
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());

    std::vector<std::string> boxes;
    for (const Message& shown : messages.shown) {
        boxes.push_back(shown.text);
        EXPECT_EQ(shown.title, "Brisquel Drawing Backup");
        EXPECT_EQ(shown.icon, gui::MessageIcon::Critical);
    }
    EXPECT_EQ(boxes, c.boxes(paths));
    std::vector<std::string> logged = test_support::logEntries(engine::logPath(paths.program));
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, c.logged(paths));
}

const auto kNoBoxes = [](const Paths&) { return std::vector<std::string>{}; };

// The descriptions are the host's own for the same failure.
std::vector<FailureCase> failureCases() {
    std::vector<FailureCase> cases = {
        FailureCase{"TargetFolderFileIsAFolder",
                    [](Paths& p) {
                        std::filesystem::remove(platform::programFile(p.program, engine::kTargetFolderFile));
                        makeFolderOf(platform::programFile(p.program, engine::kTargetFolderFile));
                    },
                    {},
                    [](const Paths& p) {
                        const std::string file = platform::programFile(p.program, engine::kTargetFolderFile);
                        return std::vector<std::string>{
                            "Cannot load the target folder from '" + file + "': " +
                                descriptionOf([&] { platform::createEmptyFile(file); }),
                            "Cannot save the target folder to '" + file + "': " +
                                descriptionOf([&] { platform::writeLinesAtomically(file, {"x"}); })};
                    },
                    kNoBoxes},
        FailureCase{"LogIsAFolder",
                    [](Paths& p) { makeFolderOf(engine::logPath(p.program)); },
                    {"{source}"},
                    [](const Paths& p) {
                        const std::string log = engine::logPath(p.program);
                        return std::vector<std::string>{"Cannot write to the log '" + log + "': " +
                                                        descriptionOf([&] { platform::appendText(log, "x\r\n"); })};
                    },
                    kNoBoxes},
        FailureCase{"MirrorFolderBlockedByAPlainFile",
                    [](Paths& p) {
                        // Where the mirror of the source's parent folder must go.
                        test_support::writeFile(p.mirror.substr(0, p.mirror.size() - 6), "a plain file");
                    },
                    {"{source}"},
                    kNoBoxes,
                    [](const Paths& p) {
                        const std::string blocked = p.mirror.substr(0, p.mirror.size() - 1);
                        return std::vector<std::string>{
                            in(p.source, "") + " - " + descriptionOf([&] { platform::createFolder(blocked); }) +
                            " (creating " + blocked + ")"};
                    }},
        FailureCase{"CopyTargetIsAFolder",
                    [](Paths& p) { makeFolderOf(p.mirror + "plan.dwg"); },
                    {"{source}"},
                    kNoBoxes,
                    [](const Paths& p) {
                        const std::string target = p.mirror + "plan.dwg";
                        const std::string refusal =
                            descriptionOf([&] { platform::copyFile(in(p.source, "plan.dwg"), target); });
                        return std::vector<std::string>{in(p.source, "plan.dwg") + " - " + refusal + " (copying to " +
                                                        target + ")"};
                    }},
        FailureCase{"EarlierCopyIsReadOnly",
                    [](Paths& p) {
                        test_support::writeFile(p.mirror + "plan.dwg", "earlier");
                        test_support::makeReadOnly(p.mirror + "plan.dwg");
                    },
                    {"{source}"},
                    kNoBoxes,
                    [](const Paths& p) {
                        return std::vector<std::string>{in(p.source, "plan.dwg") + " - " +
                                                        test_support::readOnlyDescription() + " (copying to " +
                                                        p.mirror + "plan.dwg)"};
                    }},
        FailureCase{"BlankEntry", [](Paths&) {}, {"", "{source}"}, kNoBoxes,
                    [](const Paths& p) {
                        return std::vector<std::string>{R"("" - Folder has no root and cannot be mirrored)",
                                                        in(p.source, "plan.dwg") + " - Backup Successfull"};
                    }},
    };
    // Windows takes paths of up to 32,767 characters in the form the host
    // services give them: no folder of this test comes near.
    if (platform::hostStyle() == platform::PathStyle::Windows) return cases;
    cases.push_back(
        FailureCase{"MirrorPathOverTheLengthLimit",
                    [](Paths& p) {
                        // The target folder fits in a path; its mirror of the
                        // source, made folder by folder, does not, so it cannot
                        // be reached again by its path for the copies.
                        while (p.target.size() + p.source.size() < 4100) p.target += "/" + std::string(100, 'd');
                        p.mirror = p.target + p.source + "/";
                        platform::writeLinesAtomically(platform::programFile(p.program, engine::kTargetFolderFile),
                                                       {p.target});
                    },
                    {"{source}"},
                    kNoBoxes,
                    [](const Paths& p) {
                        return std::vector<std::string>{p.source + "/plan.dwg - File name too long (copying to " +
                                                        p.mirror + ")"};
                    }});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureText, testing::ValuesIn(failureCases()),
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
        test_support::makeFolders(gone);
        auto* dir1 = control<gui::FolderList>(window, "Dir1");
        dir1->setPath(rootOf(disk.path()), disk.path());
        std::filesystem::remove(gone);
        messages.shown.clear();

        openFolder(dir1, gone);

        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Cannot open the folder '" + gone + "': " +
                                              descriptionOf([&] { platform::subfoldersOf(gone); }));
        EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
        EXPECT_EQ(dir1->path(), disk.path());
    }
}

}  // namespace
}  // namespace gui_test
