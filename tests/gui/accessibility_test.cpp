/*
 * Reads the program's windows the way a screen reader does, through Qt's accessibility interfaces,
 * and compares the names, roles, descriptions and actions found there with what the windows show.
 * Most tests drive the whole program through the shared window fixture: they arrange folders and a
 * selection on disk first, then start the program, click controls by object name and query the
 * interfaces afterwards. Two tests need no program: the caption rule is a plain function, and the
 * progress field runs on a clock that the test moves by hand.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include "engine/backup_run.h"
#include "platform/path_rules.h"
#include "tests/support/host_fixture.h"
#include "tests/gui/window_fixture.h"
#include "gui/controls/accessible_names.h"
#include "gui/controls/click_label.h"
#include "gui/controls/progress_field.h"
#include "gui/form3.h"
#include "gui/program_start.h"

namespace gui_test {
namespace {

// A single "&" is dropped, a doubled one is read as one "&", and one at the very end stays because
// no letter follows it. In "Tom &&&Jerry" the first two make the "&" that is read and the third
// marks the J, which gives "Tom &Jerry".
TEST(AccessibleNames, ACaptionIsReadWithoutItsAccessKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Start Backup", "Start Backup"},
        {"<< C&lear &List", "<< Clear List"},
        {"Add &Folder >>", "Add Folder >>"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"Tom &&&Jerry", "Tom &Jerry"},
        {"Ends in &", "Ends in &"},
        {"", ""},
    };
    for (const auto& [caption, read] : cases) {
        EXPECT_EQ(gui::withoutAccessKeys(caption).toStdString(), read) << caption;
    }
}

// What assistive technology is told a control is called.
std::string accessibleName(QWidget* control) {
    // A control without an interface yields an empty name, so it fails the name checks of the
    // calling test instead of crashing on a null pointer.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face == nullptr ? std::string() : face->text(QAccessible::Name).toStdString();
}

class AccessibilityTest : public WindowTest {};

TEST_F(AccessibilityTest, EveryControlOfEveryWindowHasANameWithoutAccessKeys) {
    startProgram();
    click("Form1", "Command4");  // the browser
    click("Form2", "Command2");
    click("Form1", "Command1");  // the summary
    ASSERT_TRUE(waitForSummary());
    for (const char* window : {"Form1", "Form2", "Form3"}) {
        // Direct children only: the inner widgets of a composite control, such as a list's
        // viewport and scroll bars, are not controls of the window and need no name. The check for
        // an empty list keeps the loop from passing with nothing examined.
        const QList<QWidget*> controls = findWindow(window)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(controls.isEmpty()) << window;
        for (QWidget* control : controls) {
            const std::string name = accessibleName(control);
            SCOPED_TRACE(std::string(window) + "." + control->objectName().toStdString() + " \"" + name + "\"");
            EXPECT_FALSE(name.empty());
            EXPECT_EQ(name.find('&'), std::string::npos);
        }
    }
    const std::pair<const char*, const char*> named[] = {
        {"Command3", "<< Clear List"},     {"Command7", "View Log File"},
        {"Check1", "Backup ALL File Types"}, {"Dir1", "Select folder to Backup Here"},
        {"List1", "Folders Selected for Backup"}, {"Text2", "Progress Bar"},
        {"Label3", "Target :"},
    };
    for (const auto& [control, name] : named) {
        EXPECT_EQ(accessibleName(findWindow("Form1")->findChild<QWidget*>(control)), name) << control;
    }
}

TEST_F(AccessibilityTest, ALabelsNameFollowsWhatItShows) {
    startProgram();
    auto* label6 = control<QLabel>("Form1", "Label6");
    EXPECT_EQ(accessibleName(label6), label6->text().toStdString());
    // The name is compared again after the text changes, so a name fixed once at the start would
    // fail here.
    label6->setText("/elsewhere");
    EXPECT_EQ(accessibleName(label6), "/elsewhere");
}

// The folder list as a screen reader walks it: which folder is open, where
// each item stands to it, and the item's first action opening it.
TEST_F(AccessibilityTest, TheFolderListTellsTheOpenFolderAndItsItemsOpenByTheirDefaultAction) {
    // The only subfolder of the start folder, on which the row counts below depend.
    test_support::makeFolders(disk / "jobs");
    for (const char* window : {"Form1", "Form2"}) {
        SCOPED_TRACE(window);
        startProgram();
        if (std::string(window) == "Form2") click("Form1", "Command4");
        auto* list = control<gui::FolderList>(window, "Dir1");
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::List);
        EXPECT_EQ(face->text(QAccessible::Description).toStdString(), "Open folder: " + disk.path());
        ASSERT_EQ(face->childCount(), list->count());

        // Rows run from the root down to the open folder, then its subfolders. With the open
        // folder in row 2, rows 0 and 1 lie above it and row 3 is "jobs", which makes four
        // children.
        const int open = list->openFolderRow();
        ASSERT_GT(open, 0) << "the start folder lies in at least one folder";
        ASSERT_EQ(face->childCount(), open + 2) << "the chain and the one subfolder";
        const std::pair<int, const char*> places[] = {
            {0, "above the open folder"}, {open, "open folder"}, {open + 1, "in the open folder"}};
        for (const auto& [row, place] : places) {
            QAccessibleInterface* item = face->child(row);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_EQ(item->text(QAccessible::Name), list->item(row)->text());
            EXPECT_EQ(item->text(QAccessible::Description).toStdString(), place) << row;
            EXPECT_EQ(face->indexOfChild(item), row);
            EXPECT_EQ(item->parent(), face);
        }
        EXPECT_EQ(face->child(open + 1)->text(QAccessible::Name).toStdString(), "jobs");

        QAccessibleActionInterface* actions = face->child(open + 1)->actionInterface();
        ASSERT_NE(actions, nullptr);
        actions->doAction(QAccessibleActionInterface::setFocusAction());
        EXPECT_EQ(list->currentRow(), open + 1) << "focusing an item highlights it";
        EXPECT_EQ(list->path(), disk.path()) << "and opens nothing";
        ASSERT_FALSE(actions->actionNames().isEmpty());
        actions->doAction(actions->actionNames().first());
        EXPECT_EQ(list->path(), disk / "jobs");
        EXPECT_EQ(face->text(QAccessible::Description).toStdString(), "Open folder: " + (disk / "jobs"));
        // Opening "jobs" lengthens the chain by one, so the row that held a subfolder now holds
        // the open folder. The child is asked for again rather than kept from before the list
        // changed.
        EXPECT_EQ(face->child(open + 1)->text(QAccessible::Description).toStdString(), "open folder");
        if (std::string(window) == "Form1") {
            EXPECT_EQ(control<QLabel>("Form1", "Label6")->text().toStdString(), disk / "jobs");
        }
        // Ends this program so that the next window is tested from a fresh start, with the start
        // folder open again instead of "jobs".
        program.reset();
    }
}

TEST_F(AccessibilityTest, TheCountsAreReadWithTheirCaptionsTheProgressIsToldAndTheWindowsAreToldApart) {
    test_support::writeFile(disk / "jobs/plan.dwg", "plan");
    test_support::makeFolders(disk / "backup");
    // Written before the start, so that the program comes up with this one folder selected. Its
    // single drawing gives the counts 1, 1 and 0.
    writeSelection(disk / "backup", {disk / "jobs"});
    startProgram();
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    const std::pair<const char*, const char*> counts[] = {
        {"Label2", "Files Processed: 1"}, {"Label4", "Files Backed Up: 1"}, {"Label5", "Files NOT Backed Up: 0"}};
    for (const auto& [label, name] : counts) {
        EXPECT_EQ(accessibleName(control<QLabel>("Form3", label)), name);
    }
    EXPECT_EQ(control<QLabel>("Form3", "Label2")->text(), "1") << "the window shows the bare count";

    QAccessibleInterface* progress = QAccessible::queryAccessibleInterface(control<QWidget>("Form1", "Text2"));
    EXPECT_EQ(progress->role(), QAccessible::ProgressBar);
    EXPECT_EQ(progress->text(QAccessible::Name), "Progress Bar");
    const std::string told = engine::progressText(
        disk / "jobs/plan.dwg", platform::destinationFolder(style, disk / "backup", disk / "jobs"));
    // A run of one file announces one text, and the first text is told at once, so the pause
    // between told texts cannot hide it.
    EXPECT_EQ(progress->text(QAccessible::Description).toStdString(), told) << "the run's one file, told";
    EXPECT_EQ(progress->text(QAccessible::Value).toStdString(), told);
    EXPECT_FALSE(progress->state().disabled) << "a disabled control is passed over by screen readers";

    click("Form3", "Command1");
    click("Form1", "Command4");
    std::vector<std::pair<QString, QAccessible::Role>> windows;
    for (const char* window : {"Form1", "Form2", "Form3"}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(findWindow(window));
        windows.emplace_back(face->text(QAccessible::Name), face->role());
    }
    // The summary's accessible name differs from its caption, since the caption alone would read
    // the same as the main window's name.
    const std::vector<std::pair<QString, QAccessible::Role>> expected = {
        {"Brisquel Drawing Backup", QAccessible::Window},
        {"Browse", QAccessible::Dialog},
        {"Brisquel Drawing Backup Complete", QAccessible::Dialog}};
    EXPECT_EQ(windows, expected);
    EXPECT_EQ(findWindow("Form3")->windowTitle(), "Brisquel Drawing Backup") << "its caption is kept";
}

TEST(ProgressField, ATextIsToldAtOnceThenNoneUntilThePauseHasPassed) {
    using namespace std::chrono_literals;
    // The clock stands at zero for the first text, which must be told because none came before it,
    // not because time has passed.
    std::chrono::steady_clock::time_point now{};
    gui::ProgressField field(nullptr, [&now] { return now; });
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&field);
    const auto told = [face] { return face->text(QAccessible::Description).toStdString(); };
    struct Step {
        std::chrono::milliseconds after;
        const char* text;
        const char* told;
    };
    // The pause is 3000 ms, counted from the last text told, not the last one shown. "third" comes
    // at 2999 ms and is held back; "fourth" comes at 3000 ms and is told, though only 1 ms after
    // "third". "fifth" is again 1 ms short, and "sixth" comes 7999 ms after "fourth".
    const Step steps[] = {
        {0ms, "first", "first"},        {10ms, "second", "first"},   {2989ms, "third", "first"},
        {1ms, "fourth", "fourth"},      {2999ms, "fifth", "fourth"}, {5000ms, "sixth", "sixth"},
    };
    for (const Step& step : steps) {
        now += step.after;
        field.showProgress(step.text);
        EXPECT_EQ(field.text().toStdString(), step.text) << "every text is shown";
        EXPECT_EQ(told(), step.told) << step.text;
    }
}

// The maker's address, held by another run so that a Start Backup the link
// let through would say so.
TEST_F(AccessibilityTest, TheLinkIsReachedByTabAndOpenedByEnterSpaceAndItsDefaultAction) {
    RecordedMessages lockMessages;
    // The lock has to stay in scope for the whole test. Its messages go to a recorder of their
    // own, so the program's list holds only what the program itself shows.
    const std::optional<platform::FileLock> held = gui::claimProgramFolder(programFolder.path(), lockMessages);
    startProgram();
    program->activateWindow();
    // Keyboard focus exists only in an active window; without this wait the focus widget could
    // still be null after Tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(program.get()));
    auto* link = control<gui::ClickLabel>("Form1", "Label4");
    control<QWidget>("Form1", "List1")->setFocus();
    pressKey("Form1", Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), link) << "next after the list, the target field taking no focus";

    pressKey("Form1", Qt::Key_Return);
    pressKey("Form1", Qt::Key_Space);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(link);
    EXPECT_EQ(face->role(), QAccessible::Link);
    EXPECT_EQ(face->text(QAccessible::Name), link->text());
    ASSERT_NE(face->actionInterface(), nullptr);
    face->actionInterface()->doAction(face->actionInterface()->actionNames().first());
    EXPECT_EQ(starter.started.size(), 3u) << "Enter, Space and the action each open the address";
    EXPECT_TRUE(messages.shown.empty()) << "and none pressed Start Backup";
}

}  // namespace
}  // namespace gui_test
