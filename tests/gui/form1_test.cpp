/*
 * Works the main window as a user would: building the folder list, running backups through to the
 * summary in Form3, changing drives, and opening the log and the web address. Selection files,
 * drives and path style are put in place before startProgram, and the tests then act by clicks and
 * keys and read the widgets, the recorded messages and the files on disk. A run started by
 * Command1 is awaited with waitForSummary before Form3 is read, and Form3's Command1 leads back to
 * Form1.
 */
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "engine/backup_log.h"
#include "engine/backup_run.h"
#include "engine/selection.h"
#include "platform/desktop_programs.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "tests/support/host_fixture.h"
#include "tests/gui/window_fixture.h"
#include "gui/controls/folder_field.h"
#include "gui/controls/sorted_list_box.h"
#include "gui/web_address.h"

namespace gui_test {
namespace {

using platform::PathStyle;
using gui::FolderList;
using gui::MessageIcon;
using gui::SortedListBox;

// A drawing office on disk: jobs/2001 holds one drawing and one other file.
class Form1Test : public WindowTest {
protected:
    Form1Test() {
        test_support::writeFile(disk / "jobs/2001/plan.dwg", "plan");
        test_support::writeFile(disk / "jobs/2001/notes.txt", "notes");
        // Default member initialisers run before this body, so target already holds its path
        // although it is declared further down.
        test_support::makeFolders(target);
    }

    std::vector<std::string> listed() { return control<SortedListBox>("Form1", "List1")->entries(); }
    // Goes through QString, so bytes that are not UTF-8 would not survive. The test of such names
    // asks the FolderField for its folder instead.
    std::string shown(const char* name) { return control<QLineEdit>("Form1", name)->text().toStdString(); }
    FolderList* dir1() { return control<FolderList>("Form1", "Dir1"); }

    std::string jobs = disk / "jobs";
    std::string job2001 = disk / "jobs/2001";
    std::string target = disk / "backup";
};

// Each case starts the program with a saved list and an open folder, presses Add Folder once and
// compares the whole list. The same open folder can be new under one path style and a duplicate
// under the other.
TEST_F(Form1Test, AddFolderAddsTheOpenFolderInItsListedFormUnlessTheHostSeesItListed) {
    struct Case {
        const char* what;
        PathStyle style;
        std::string open;
        std::vector<std::string> listed;
        std::vector<std::string> afterAdd;  // equal to listed: the duplicate message
    };
    // Differs from job2001 in the case of one path part: a different folder under Posix, so both
    // end up listed.
    const std::string upper = disk.path() + "/JOBS/2001";
    // In the last two cases the bytes C3 A9 (é) must become C3 89 (É). Upper-casing ASCII alone
    // would leave them as they are, and the folder would then not match its listed form.
    const Case cases[] = {
        {"new folder", PathStyle::Posix, job2001, {}, {job2001}},
        {"listed already", PathStyle::Posix, job2001, {job2001}, {job2001}},
        {"another case is another folder on POSIX", PathStyle::Posix, job2001, {upper}, {upper, job2001}},
        {"windows lists upper case", PathStyle::Windows, "c:\\jobs\\2001", {"C:\\A"}, {"C:\\A", "C:\\JOBS\\2001"}},
        {"windows sees another case as listed", PathStyle::Windows, "c:\\jobs", {"C:\\JOBS"}, {"C:\\JOBS"}},
        // Every letter as Windows upper-cases it, not ASCII alone.
        {"windows upper-cases every letter", PathStyle::Windows, "c:\\jobs\\caf\xC3\xA9", {"C:\\A"},
         {"C:\\A", "C:\\JOBS\\CAF\xC3\x89"}},
        {"windows sees another case of any letter as listed", PathStyle::Windows, "c:\\jobs\\caf\xC3\xA9",
         {"C:\\JOBS\\CAF\xC3\x89"}, {"C:\\JOBS\\CAF\xC3\x89"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        style = c.style;
        drives = {{c.style == PathStyle::Windows ? "C:\\" : "/"}, c.open};
        if (c.style == PathStyle::Windows) subfolders = [](const std::string&) { return std::vector<std::string>{}; };
        writeSelection(target, c.listed);
        startProgram();
        ASSERT_EQ(dir1()->path(), c.open);

        click("Form1", "Command5");
        EXPECT_EQ(listed(), c.afterAdd);
        // A list left unchanged means the folder was refused as a duplicate, so exactly one
        // message is due; otherwise there must be none.
        if (c.afterAdd == c.listed) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, "Folder already choosen");
            EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
            EXPECT_EQ(messages.shown[0].title, "Tolvern Error");
            EXPECT_EQ(messages.shown[0].visibleWindows, std::vector<std::string>{"Form1"});
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
    }
}

TEST_F(Form1Test, AddFolderTakesTheOpenFolderNotAHighlightedOne) {
    drives.startFolder = jobs;
    startProgram();
    // Highlighting leaves the open path at jobs, so the click below must add jobs and not
    // jobs/2001.
    highlightFolder(dir1(), job2001);
    click("Form1", "Command5");
    // The expected text is built with listedForm because the list need not hold a folder as it was
    // typed: the Windows style upper-cases it.
    EXPECT_EQ(listed(), std::vector<std::string>{platform::listedForm(style, jobs)});

    openFolder(dir1(), job2001);
    EXPECT_EQ(control<QLabel>("Form1", "Label6")->text().toStdString(), job2001) << "Label6 follows Dir1";
    click("Form1", "Command5");
    EXPECT_EQ(listed(), (std::vector<std::string>{platform::listedForm(style, jobs), platform::listedForm(style, job2001)}));
}

TEST_F(Form1Test, ClearItemRemovesOnlyASelectedEntryAndClearListRemovesAll) {
    startProgram();
    click("Form1", "Command6");
    EXPECT_TRUE(listed().empty()) << "empty list";

    // Saved out of order on purpose: the list shows /a, /b, /c, so row 1 below is /b.
    writeSelection(target, {"/b", "/a", "/c"});
    startProgram();
    click("Form1", "Command6");
    EXPECT_EQ(listed(), (std::vector<std::string>{"/a", "/b", "/c"})) << "nothing selected";

    auto* list1 = control<SortedListBox>("Form1", "List1");
    // The click goes to the viewport because that is the widget an item view takes mouse input on,
    // and visualItemRect gives its coordinates.
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, {}, list1->visualItemRect(list1->item(1)).center());
    click("Form1", "Command6");
    EXPECT_EQ(listed(), (std::vector<std::string>{"/a", "/c"}));
    // A second press without a new selection. If the selection slid on to the neighbour of the
    // removed entry, /a or /c would be lost here.
    click("Form1", "Command6");
    EXPECT_EQ(listed(), (std::vector<std::string>{"/a", "/c"})) << "the removed entry was the selection";

    click("Form1", "Command3");
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Form1Test, TheDriveListHasTheFocusFirstEnterStartsABackupEscEnds) {
    startProgram();
    // Qt reports a focus widget only for the active window, so the window is activated and waited
    // for before the check.
    QApplication::setActiveWindow(program.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.get()));
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>("Form1", "Drive1"));

    // No button has been clicked and the focus is on the drive list, so the summary can appear
    // only if Enter reaches Start Backup from there.
    pressKey("Form1", Qt::Key_Return);
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form3"});
    EXPECT_EQ(control<QLabel>("Form3", "Label2")->text(), "0") << "a run over an empty list";
    EXPECT_EQ(end.ends, 0);

    // Back to Form1 first, so that Esc is tried on the window it is meant to end.
    click("Form3", "Command1");
    pressKey("Form1", Qt::Key_Escape);
    EXPECT_EQ(end.ends, 1);
}

TEST_F(Form1Test, ABackupShowsTheCountsAndContinueReturnsToTheWindowAsItWas) {
    writeSelection(target, {job2001});
    startProgram();
    ASSERT_EQ(shown("Text1"), target);
    ASSERT_EQ(listed(), std::vector<std::string>{job2001});

    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form3"});
    // Read afresh at each call, as the second run puts new numbers in the same labels: 1, 1, 0 for
    // plan.dwg alone, then 2, 2, 0 once Check1 lets notes.txt in as well.
    const auto counts = [] {
        return std::vector<std::string>{control<QLabel>("Form3", "Label2")->text().toStdString(),
                                        control<QLabel>("Form3", "Label4")->text().toStdString(),
                                        control<QLabel>("Form3", "Label5")->text().toStdString()};
    };
    EXPECT_EQ(counts(), (std::vector<std::string>{"1", "1", "0"}));
    // The file name is appended with no separator, so this relies on destinationFolder returning a
    // path that ends in one.
    EXPECT_EQ(test_support::readFile(platform::destinationFolder(style, target, job2001) + "plan.dwg"), "plan");

    click("Form3", "Command1");
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
    EXPECT_EQ(listed(), std::vector<std::string>{job2001});
    EXPECT_EQ(shown("Text1"), target);
    // The progress text of the last file stays after the run; it is not set back to its starting
    // words.
    EXPECT_EQ(shown("Text2"),
              engine::progressText(disk / "jobs/2001/plan.dwg", platform::destinationFolder(style, target, job2001)));

    control<QCheckBox>("Form1", "Check1")->setChecked(true);
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(counts(), (std::vector<std::string>{"2", "2", "0"})) << "every file type";
    // The second file's text must be the one left standing, however quickly
    // it followed the first. The log's last line names it.
    const std::vector<std::string> log = platform::readLines(engine::logPath(programFolder.path()));
    // back() on an empty vector is undefined, so an empty log has to stop the test here.
    ASSERT_FALSE(log.empty());
    const std::string lastLine = log.back();
    // Takes what stands between the first and the last " - ". In "A - B - C" the first is at 1, so
    // from is 4; the last is at 5, so one character, B, is taken. A source path that itself
    // contains " - " still comes out whole.
    const std::size_t from = lastLine.find(" - ") + 3;
    const std::string lastSource = lastLine.substr(from, lastLine.rfind(" - ") - from);
    click("Form3", "Command1");
    EXPECT_EQ(shown("Text2"), engine::progressText(lastSource, platform::destinationFolder(style, target, job2001)));
    EXPECT_TRUE(control<QCheckBox>("Form1", "Check1")->isChecked());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Form1Test, InputGivenDuringARunIsDroppedNotReplayed) {
    writeSelection(target, {job2001});
    startProgram();
    // Waiting in the queue when the run starts: the Esc key would end the
    // program and the close would too, were either taken.
    QCoreApplication::postEvent(program.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // Posted, not sent: both events wait until the event loop next runs, which is after the click
    // has started the run. The queue owns them and deletes them.
    QCoreApplication::postEvent(program.get(), new QCloseEvent);
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(end.ends, 0);
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form3"});

    // Leaves the summary by key, which already shows input being taken again; the Esc that follows
    // must count exactly once, with nothing left over from the queue.
    pressKey("Form3", Qt::Key_Return);
    pressKey("Form1", Qt::Key_Escape);
    EXPECT_EQ(end.ends, 1) << "input after the run is taken again";
}

TEST_F(Form1Test, ARunWhoseTargetDriveIsGoneSaysSoAsTheBrowserDoes) {
    writeSelection(target, {job2001});
    // The flush is where a run meets a drive that went away; any other
    // failure of the run is told in the program's own words.
    const platform::Operation flushing{"flush the file system of", "flushing"};
    const platform::Failure failures[] = {
        test_support::deviceUnavailableFailure(target).withOperation(flushing),
        // A number that means no absent drive on either host.
        platform::Failure(flushing, EACCES, "Permission denied", target)};
    std::size_t next = 0;
    // Each flush throws the next failure in turn. There are two, so the loop below makes two runs,
    // and this counts on one flush in each; another run would need another entry.
    flush = [&](const std::string&) { throw failures[next++]; };
    startProgram();
    for (int run = 0; run < 2; ++run) {
        click("Form1", "Command1");
        // A run whose flush fails still ends in the summary, so both runs are waited for and left
        // in the same way.
        ASSERT_TRUE(waitForSummary());
        click("Form3", "Command1");
    }
    // Counted after both runs, one message from each, in the order of the failures array.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Device Unavailable");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
    EXPECT_EQ(messages.shown[0].title, "Ostrawn Backup");
    // Put together from the failure's parts: "Cannot", the operation's first wording, the quoted
    // path, then the reason.
    EXPECT_EQ(messages.shown[1].text, "Cannot flush the file system of '" + target + "': Permission denied");
    EXPECT_EQ(messages.shown[1].title, "Brisquel Drawing Backup");
}

TEST_F(Form1Test, FolderNamesThatAreNotUtf8GoFromTheSelectionFilesThroughARunBackByteForByte) {
    if (platform::hostStyle() == platform::PathStyle::Windows) {
        GTEST_SKIP() << "Windows names are UTF-16 text: no name there is bytes that are not UTF-8";
    }
    // The byte FF occurs nowhere in UTF-8. The x after it is no hex digit, so the escape ends
    // there; a letter from a to f in its place would be read as part of the number.
    const std::string oddTarget = disk / "T\xffx";
    // Two kinds of bad bytes: FE, which UTF-8 never uses, and C3, which opens a two-byte letter
    // but is followed by a plain bracket.
    const std::string oddSource = disk / "jobs/J\xfe\xc3(";
    test_support::writeFile(oddSource + "/plan.dwg", "plan");
    writeSelection(oddTarget, {oddSource});
    // Both selection files as raw bytes, taken before the start and after the run, so that any
    // rewriting through text would show.
    const auto saved = [this] {
        return std::pair{test_support::readFile(platform::programFile(programFolder.path(), engine::kTargetFolderFile)),
                         test_support::readFile(platform::programFile(programFolder.path(), engine::kFolderListFile))};
    };
    const auto before = saved();
    startProgram();
    EXPECT_EQ(control<gui::FolderField>("Form1", "Text1")->folder(), oddTarget);
    EXPECT_EQ(listed(), std::vector<std::string>{oddSource});

    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(control<QLabel>("Form3", "Label4")->text(), "1");
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(test_support::readFile(platform::destinationFolder(style, oddTarget, oddSource) + "plan.dwg"), "plan");
    // EF BF BD is the replacement character U+FFFD in UTF-8, which decoding FF as text gives. A
    // folder of that name would mean the run had used the displayed text as its path.
    EXPECT_FALSE(platform::pathExists(disk / "T\xef\xbf\xbdx")) << "no folder under the name as drawn";
}

TEST_F(Form1Test, ASelectionFileThatCannotBeReadIsReportedAndTheDefaultKept) {
    // A folder stands where the target file belongs, so the path exists but cannot be read as a
    // file.
    test_support::makeFolders(platform::programFile(programFolder.path(), engine::kTargetFolderFile));
    // Written directly, since writeSelection takes a target as well and that file's place is taken
    // by the folder.
    platform::writeLinesAtomically(platform::programFile(programFolder.path(), engine::kFolderListFile), {job2001});
    startProgram();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
    EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
    EXPECT_FALSE(messages.shown[0].text.empty());
    EXPECT_EQ(shown("Text1"), engine::defaultTargetFolder(style));
    // The two files are read independently: a failure on the target does not cost the user the
    // saved folder list.
    EXPECT_EQ(listed(), std::vector<std::string>{job2001});
}

TEST_F(Form1Test, ChoosingADriveOpensItsCurrentFolderAndAFailingDriveIsReported) {
    const std::string card = disk / "card";
    test_support::makeFolders(card);
    // Index 0 is the root that holds the disk, 1 a folder standing in for a mounted card, and 2 a
    // path that was never made. The program starts in jobs.
    drives = {{rootOf(disk.path()), card, disk / "gone"}, jobs};
    startProgram();
    auto* drive1 = control<QComboBox>("Form1", "Drive1");
    const auto label6 = [] { return control<QLabel>("Form1", "Label6")->text().toStdString(); };

    drive1->setCurrentIndex(1);
    EXPECT_EQ(dir1()->path(), card);
    EXPECT_EQ(shownFolders(*dir1()).front(), card) << "a drive that is a mount point is the top of its folders";
    EXPECT_EQ(label6(), card);
    drive1->setCurrentIndex(0);
    EXPECT_EQ(dir1()->path(), jobs) << "the start folder is the current folder of its drive";

    // The folder list and Label6 must both stay at jobs: a drive that fails to open changes
    // neither.
    drive1->setCurrentIndex(2);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
    EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
    EXPECT_EQ(dir1()->path(), jobs);
    EXPECT_EQ(label6(), jobs);
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
}

TEST_F(Form1Test, TheWebAddressAndTheLogAreHandedToTheDesktopAndTheirFailuresShown) {
    const std::string shortcut = platform::programFile(programFolder.path(), gui::kShortcutFile);
    const std::vector<std::string> editor = platform::textEditorCommand(engine::logPath(programFolder.path()));
    struct Case {
        const char* window;
        const char* name;
        std::vector<std::string> started;
    };
    const Case cases[] = {
        {"Form1", "Label4", platform::urlOpenerCommand(shortcut, gui::kMakerAddress)},
        {"Form1", "Command7", editor},
        {"Form3", "Command3", editor},
    };
    startProgram();
    click("Form1", "Command1");  // the summary, for its View Log File
    ASSERT_TRUE(waitForSummary());
    // Without a line in the log, View Log File would show a message and start nothing, as the next
    // test checks.
    engine::appendToLog(programFolder.path(), "a backup's line\r\n");
    // The failing round comes second because the failure, once set on the starter, is not cleared
    // in this loop.
    for (const bool fails : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fails ? " failing" : ""));
            starter.started.clear();
            messages.shown.clear();
            if (fails) starter.failure = platform::Failure({"start", "starting"}, ENOENT, "No such file or directory", "xdg-open");
            // The summary took Form1's place on the screen, so the window that holds the control
            // is shown before it is clicked.
            findWindow(c.window)->show();
            // Fetched as a plain QWidget so that one line serves Label4 and the two command
            // buttons alike.
            QTest::mouseClick(control<QWidget>(c.window, c.name), Qt::LeftButton);

            EXPECT_FALSE(platform::pathExists(shortcut)) << "the shortcut is not left behind";
            if (fails) {
                ASSERT_EQ(messages.shown.size(), 1u);
                // The same text in all three cases, since it comes from the failure given to the
                // starter and not from the command that was asked for.
                EXPECT_EQ(messages.shown[0].text, "Cannot start 'xdg-open': No such file or directory");
                EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
                EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
            } else {
                ASSERT_EQ(starter.started.size(), 1u);
                EXPECT_EQ(starter.started[0], c.started);
                EXPECT_TRUE(messages.shown.empty());
            }
        }
    }
    EXPECT_EQ(end.ends, 0) << "no failure ends the program";
}

TEST_F(Form1Test, ViewLogFileBeforeAnythingIsLoggedSaysSoAndOpensNothing) {
    const std::string log = engine::logPath(programFolder.path());
    startProgram();
    click("Form1", "Command1");  // a run of no folders logs nothing
    ASSERT_TRUE(waitForSummary());
    // Both buttons that open the log are tried, starting with the one in the summary that the run
    // has just shown.
    for (const auto& [window, button] : {std::pair{"Form3", "Command3"}, std::pair{"Form1", "Command7"}}) {
        SCOPED_TRACE(button);
        messages.shown.clear();
        findWindow(window)->show();
        click(window, button);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "No backup has been logged yet.");
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
        EXPECT_EQ(messages.shown[0].title, "Brisquel Drawing Backup");
        // Not cleared between the two buttons, as neither may start anything.
        EXPECT_TRUE(starter.started.empty());
        EXPECT_FALSE(platform::pathExists(log)) << "nothing is made";
    }
}

TEST_F(Form1Test, AnOpenedDriveListOffersTheDrivesThereAreNowAndKeepsTheChosenOne) {
    const std::string root = rootOf(disk.path());
    const std::string card = disk / "card";
    const std::string stick = disk / "stick";
    test_support::makeFolders(card);
    test_support::makeFolders(stick);
    std::vector<std::string> plugged = {root, card};
    // The third member is asked for the drives anew. It holds plugged by reference, so changing
    // the vector below is all it takes to swap drives.
    drives = {plugged, jobs, [&plugged] { return plugged; }};
    startProgram();
    auto* drive1 = control<QComboBox>("Form1", "Drive1");
    const auto offered = [drive1] {
        std::vector<std::string> roots;
        for (int i = 0; i < drive1->count(); ++i) roots.push_back(drive1->itemText(i).toStdString());
        return roots;
    };
    // Opening the popup is what makes the box ask for its drives again; it is closed at once, with
    // nothing picked.
    const auto open = [drive1] {
        drive1->showPopup();
        drive1->hidePopup();
    };
    drive1->setCurrentIndex(1);
    ASSERT_EQ(dir1()->path(), card);

    plugged = {root, stick};  // the card pulled out, a stick plugged in
    open();
    // The card is no longer in plugged but keeps its place because it is the chosen drive; the
    // stick is added after it.
    EXPECT_EQ(offered(), (std::vector<std::string>{root, card, stick}));
    EXPECT_EQ(drive1->currentText().toStdString(), card) << "the chosen drive stays chosen while it is";
    EXPECT_EQ(dir1()->path(), card) << "asking again changes no folder";
    EXPECT_EQ(control<QLabel>("Form1", "Label6")->text().toStdString(), card);

    // Index 2 is the stick only because the card still fills index 1.
    drive1->setCurrentIndex(2);
    EXPECT_EQ(dir1()->path(), stick) << "the stick plugged in meanwhile opens";
    // With the stick chosen, nothing keeps the card in the list any longer. The stick moves from
    // index 2 to 1 and must remain the choice.
    open();
    EXPECT_EQ(offered(), (std::vector<std::string>{root, stick})) << "a drive gone and not chosen is offered no more";
    EXPECT_EQ(drive1->currentText().toStdString(), stick);
    // A chosen drive that has gone is not reported merely because the list was opened.
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace gui_test
