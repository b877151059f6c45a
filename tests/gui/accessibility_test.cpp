/*
 * Checks the names that assistive technology is given for the program's controls. One test feeds
 * captions straight to withoutAccessKeys; the others start the program, reach its windows by
 * clicking buttons, and ask Qt's accessibility interface what each control is called.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCheckBox>
#include <QLabel>

#include "tests/gui/window_fixture.h"
#include "gui/controls/accessible_names.h"

namespace gui_test {
namespace {

// A single & is dropped, && becomes one literal &, and an & at the very end stays. In "Tom
// &&&Jerry" the first two make the literal & and the third marks the J, which leaves "Tom &Jerry".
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
    // A control without an interface yields an empty name, so it fails the check for a name
    // instead of crashing the test.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face == nullptr ? std::string() : face->text(QAccessible::Name).toStdString();
}

class AccessibilityTest : public WindowTest {};

TEST_F(AccessibilityTest, EveryControlOfEveryWindowHasANameWithoutAccessKeys) {
    startProgram();
    click("Form1", "Command4");  // the browser
    click("Form2", "Command2");
    click("Form1", "Command1");  // the summary
    // Stops the test if the summary does not come, before the loop looks up the windows and uses
    // them.
    ASSERT_TRUE(waitForSummary());
    for (const char* window : {"Form1", "Form2", "Form3"}) {
        // Direct children only: widgets nested inside a control, such as a list's viewport, need
        // no name of their own.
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
    // Changed after the name was first asked for, so a name fixed at that moment would fail here.
    label6->setText("/elsewhere");
    EXPECT_EQ(accessibleName(label6), "/elsewhere");
}

}  // namespace
}  // namespace gui_test
