/*
 * Drives the folder browser Form2, opened from Form1, through its controls, and checks the visible
 * windows, the messages shown and the target text in Form1. Each test first sets the fixture's
 * drives and, where needed, its path style and folder listing, then calls startProgram and browse
 * in that order. The messages pile up in one list, so the loops clear it at the start of each
 * pass.
 */
#include <QComboBox>
#include <QLineEdit>

#include "platform/listing.h"
#include "tests/windows/window_fixture.h"
#include "windows/form2.h"

namespace windows_test {
namespace {

using platform::PathStyle;
using windows::FolderList;
using windows::MessageIcon;

class Form2Test : public WindowTest {
protected:
    // A failed ASSERT_EQ leaves only this helper, not the calling test. The single name in the
    // list also proves that Form1 is hidden while Form2 is open.
    void browse() {
        click("Form1", "Command4");
        ASSERT_EQ(visibleWindows(), std::vector<std::string>{"Form2"});
    }
    std::string target() { return control<QLineEdit>("Form1", "Text1")->text().toStdString(); }
    FolderList* dir1() { return control<FolderList>("Form2", "Dir1"); }
    QComboBox* drive1() { return control<QComboBox>("Form2", "Drive1"); }
};

TEST_F(Form2Test, ADriveThatFailsGivesItsMessageAloneThenTheMainWindow) {
    // This folder is never made, so the real listing has to fail on it, while the card reader's
    // folder exists and fails only through the lambda below.
    const std::string missing = disk / "no-such-drive";
    const std::string empty = disk / "card-reader";
    test_support::makeFolders(empty);
    subfolders = [empty](const std::string& folder) {
        if (folder == empty) throw platform::Failure(platform::kListingFolder, platform::kDeviceUnavailable, "No medium found", folder);
        return platform::subfoldersOf(folder);
    };
    // The order matters: the loop below picks index 1 for the card reader and index 2 for the
    // missing folder.
    drives.roots = {"/", empty, missing};
    startProgram();
    const std::string before = target();
    browse();
    const QWidget* shownBrowser = findWindow("Form2");
    for (const auto& [drive, text] : {std::pair{1, "Device Unavailable"}, std::pair{2, "System Error"}}) {
        SCOPED_TRACE(text);
        messages.shown.clear();
        // The first pass finds the browser open from the call above; the failure then hides it, so
        // the second pass has to open it again.
        if (!shownBrowser->isVisible()) browse();
        drive1()->setCurrentIndex(drive);

        // An ASSERT, because the lines below index the first message and must not run on an empty
        // list.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, text);
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
        EXPECT_EQ(messages.shown[0].title, "Ostrawn Backup");
        // Two moments are checked: the windows visible while the message was up (none), and then
        // those visible after it (Form1 alone).
        EXPECT_TRUE(messages.shown[0].visibleWindows.empty()) << "the browser hid itself first";
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
        EXPECT_EQ(drive1()->currentIndex(), drive) << "the drive list keeps the failed drive";
        EXPECT_EQ(dir1()->path(), disk.path()) << "the folder list keeps its path";
        EXPECT_EQ(target(), before);
    }
}

TEST_F(Form2Test, OkTakesTheOpenFolderAndTheBrowserRemembersWhereItWas) {
    const std::string card = disk / "card";
    test_support::makeFolders(card + "/jobs");
    drives.roots = {"/", card};
    startProgram();
    const std::string before = target();
    browse();
    QWidget* firstBrowser = findWindow("Form2");
    drive1()->setCurrentIndex(1);
    openFolder(dir1(), card + "/jobs");
    click("Form2", "Command2");
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
    EXPECT_EQ(target(), before) << "Cancel";

    browse();
    // The same pointer shows that the window was hidden and shown again, not built anew, which is
    // how drive and folder outlast a Cancel.
    EXPECT_EQ(findWindow("Form2"), firstBrowser);
    EXPECT_EQ(drive1()->currentIndex(), 1);
    EXPECT_EQ(dir1()->path(), card + "/jobs");
    pressKey("Form2", Qt::Key_Escape);
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form2"}) << "Esc does nothing here";

    // Nothing is chosen since reopening, so the target comes from the folder that was open when
    // the browser was cancelled.
    click("Form2", "Command1");
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
    EXPECT_EQ(target(), card + "/jobs");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(end.ends, 0);
}

TEST_F(Form2Test, TheRootOfDriveAIsRefusedOnWindowsButAFolderBelowItIsTaken) {
    // Both spellings must be refused, so the check may not depend on the letter's case.
    for (const std::string floppy : {"A:\\", "a:\\"}) {
        SCOPED_TRACE(floppy);
        messages.shown.clear();
        style = PathStyle::Windows;
        // The start folder lies on C:, index 1, so choosing index 0 below is a real change of
        // drive.
        drives = {{floppy, "C:\\"}, "C:\\JOBS"};
        subfolders = [floppy](const std::string& folder) {
            return folder == floppy ? std::vector<std::string>{"DRAWINGS"} : std::vector<std::string>{};
        };
        startProgram();
        browse();
        drive1()->setCurrentIndex(0);
        click("Form2", "Command1");

        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Insufficient Space to Backup Files to Drive A:");
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
        EXPECT_EQ(messages.shown[0].title, "Quenmarsh");
        EXPECT_TRUE(messages.shown[0].visibleWindows.empty()) << "the browser hid itself first";
        // After the message the browser is back, yet the target already holds the refused root;
        // the Cancel below does not restore the earlier one.
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form2"});
        EXPECT_EQ(target(), floppy);

        click("Form2", "Command2");
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
        EXPECT_EQ(target(), floppy) << "Cancel after the message keeps the drive's root";

        browse();
        // The root already ends in a backslash, so plain joining gives "A:\DRAWINGS".
        openFolder(dir1(), floppy + "DRAWINGS");
        click("Form2", "Command1");
        // The list was not cleared since the refusal, so a count of one means this OK added
        // nothing.
        EXPECT_EQ(messages.shown.size(), 1u) << "no second message";
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
        EXPECT_EQ(target(), floppy + "DRAWINGS");
    }
}

TEST_F(Form2Test, OnPosixNoFolderIsTheRootOfDriveA) {
    drives = {{"/"}, "/"};
    startProgram();
    browse();
    click("Form2", "Command1");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(target(), "/");
}

}  // namespace
}  // namespace windows_test
