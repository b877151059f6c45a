#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QLabel>

#include "tests/support/host_fixture.h"
#include "tests/gui/window_fixture.h"
#include "gui/controls/accessible_names.h"

namespace gui_test {
namespace {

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
    label6->setText("/elsewhere");
    EXPECT_EQ(accessibleName(label6), "/elsewhere");
}

// The folder list as a screen reader walks it: which folder is open, where
// each item stands to it, and the item's first action opening it.
TEST_F(AccessibilityTest, TheFolderListTellsTheOpenFolderAndItsItemsOpenByTheirDefaultAction) {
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
        EXPECT_EQ(face->child(open + 1)->text(QAccessible::Description).toStdString(), "open folder");
        if (std::string(window) == "Form1") {
            EXPECT_EQ(control<QLabel>("Form1", "Label6")->text().toStdString(), disk / "jobs");
        }
        program.reset();
    }
}

}  // namespace
}  // namespace gui_test
