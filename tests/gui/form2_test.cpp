/*
 * Runs Form2, the folder browser that Form1's Command4 opens, and checks what a choice in it does
 * to the target in Form1's Text1, to the windows showing and to the messages recorded. The window
 * tests first set the fixture's `drives`, `subfolders` and `style`, then call startProgram(), then
 * browse(), since the windows take their drives and folders from those members. Choosing a drive
 * acts at once, whereas a folder opened in Dir1 reaches Text1 only through Command1. Where a box
 * was shown, the test also reads which windows were visible behind it.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>

#include "engine/selection.h"
#include "platform/listing.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "tests/support/host_fixture.h"
#include "tests/gui/window_fixture.h"
#include "gui/controls/folder_field.h"
#include "gui/desktop/drive_catalog.h"
#include "gui/form2.h"

namespace gui_test {
namespace {

using platform::PathStyle;
using gui::FolderList;
using gui::MessageIcon;

class Form2Test : public WindowTest {
protected:
    // A failed ASSERT in here returns from this helper alone; the calling test goes on with its
    // next line.
    void browse() {
        click("Form1", "Command4");
        ASSERT_EQ(visibleWindows(), std::vector<std::string>{"Form2"});
    }
    // This is the text as displayed, converted to UTF-8, so it suits names that are valid UTF-8;
    // the test with odd bytes asks FolderField::folder() instead.
    std::string target() { return control<QLineEdit>("Form1", "Text1")->text().toStdString(); }
    FolderList* dir1() { return control<FolderList>("Form2", "Dir1"); }
    QComboBox* drive1() { return control<QComboBox>("Form2", "Drive1"); }
};

TEST_F(Form2Test, ADriveThatFailsGivesItsMessageAloneThenTheMainWindow) {
    const std::string missing = disk / "no-such-drive";
    const std::string empty = disk / "card-reader";
    test_support::makeFolders(empty);
    // Two kinds of failure are set up: `empty` exists but its listing throws the
    // unavailable-device failure, while `missing` was never made and fails in the real
    // subfoldersOf(). As roots they are drives 1 and 2, after the disk's own root at 0.
    subfolders = [empty](const std::string& folder) {
        if (folder == empty) throw test_support::deviceUnavailableFailure(folder);
        return platform::subfoldersOf(folder);
    };
    drives.roots = {rootOf(disk.path()), empty, missing};
    startProgram();
    const std::string before = target();
    browse();
    const QWidget* shownBrowser = findWindow("Form2");
    for (const auto& [drive, text] : {std::pair{1, "Device Unavailable"}, std::pair{2, "System Error"}}) {
        SCOPED_TRACE(text);
        messages.shown.clear();
        // The first pass finds the browser open from above; its failure hides the browser, so the
        // second pass has to open it again.
        if (!shownBrowser->isVisible()) browse();
        // Drive 1 stays chosen after the first pass, so going to 2 is a real change; QComboBox
        // signals no change when the index stays the same.
        drive1()->setCurrentIndex(drive);

        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, text);
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Critical);
        EXPECT_EQ(messages.shown[0].title, "Ostrawn Backup");
        EXPECT_TRUE(messages.shown[0].visibleWindows.empty()) << "the browser hid itself first";
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
        EXPECT_EQ(drive1()->currentIndex(), drive) << "the drive list keeps the failed drive";
        EXPECT_EQ(dir1()->path(), disk.path()) << "the folder list keeps its path";
        EXPECT_EQ(target(), before);
    }
}

// The host's number is kept in the failure; the browser's message tells the
// run time's failure 68 by what that number means.
TEST(DriveFailureMessage, NamesAnUnavailableDeviceAndCallsEveryOtherASystemError) {
    const platform::Failure gone = test_support::deviceUnavailableFailure("card");
    // The kept number differs from 68, so the message cannot be picked by comparing with 68; the
    // second failure below carries exactly 68 and must still be a System Error.
    EXPECT_NE(gone.number(), 68);
    RecordedMessages messages;
    gui::showDriveFailure(messages, gone);
    gui::showDriveFailure(messages, platform::Failure(platform::kListingFolder, 68, "the host's own 68", "card"));
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Device Unavailable");
    EXPECT_EQ(messages.shown[1].text, "System Error");
}

TEST_F(Form2Test, OkTakesTheOpenFolderAndTheBrowserRemembersWhereItWas) {
    const std::string card = disk / "card";
    const std::string cardJobs = disk / "card/jobs";
    test_support::makeFolders(cardJobs);
    drives.roots = {rootOf(disk.path()), card};
    startProgram();
    const std::string before = target();
    browse();
    QWidget* firstBrowser = findWindow("Form2");
    drive1()->setCurrentIndex(1);
    openFolder(dir1(), cardJobs);
    click("Form2", "Command2");
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
    EXPECT_EQ(target(), before) << "Cancel";

    browse();
    // The same widget comes back, hidden by Cancel and not rebuilt, and it still has the drive and
    // folder that Cancel kept from the target.
    EXPECT_EQ(findWindow("Form2"), firstBrowser);
    EXPECT_EQ(drive1()->currentIndex(), 1);
    EXPECT_EQ(dir1()->path(), cardJobs);
    pressKey("Form2", Qt::Key_Escape);
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form2"}) << "Esc does nothing here";

    // Nothing is chosen again before this click, so the target comes from the remembered folder.
    click("Form2", "Command1");
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
    EXPECT_EQ(target(), cardJobs);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(end.ends, 0);
}

TEST_F(Form2Test, EnterInTheListsDoesNothingForNeitherButtonIsTheDefault) {
    startProgram();
    const std::string before = target();
    browse();
    QWidget* browser = findWindow("Form2");
    // Qt gives a widget keyboard focus only in the active window, so without this wait the
    // setFocus() calls below might not take effect.
    QApplication::setActiveWindow(browser);
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser));
    for (const char* button : {"Command1", "Command2"}) {
        EXPECT_FALSE(control<QPushButton>("Form2", button)->isDefault()) << button << " is drawn as a default";
    }
    for (QWidget* list : {static_cast<QWidget*>(drive1()), static_cast<QWidget*>(dir1())}) {
        // Key_Return is the main key and Key_Enter the one on the keypad; Qt reports them apart,
        // so both are tried on both lists.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(list->objectName().toStdString() + (key == Qt::Key_Enter ? " Enter" : " Return"));
            list->setFocus();
            pressKey("Form2", key);
            EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form2"});
            EXPECT_EQ(target(), before);
        }
    }

    // A button that has the focus is pressed by Enter, as by Space.
    control<QPushButton>("Form2", "Command1")->setFocus();
    pressKey("Form2", Qt::Key_Return);
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
    EXPECT_EQ(target(), disk.path());
}

TEST_F(Form2Test, AFolderWhoseNameIsNotUtf8BecomesTheTargetByteForByte) {
    if (platform::hostStyle() == platform::PathStyle::Windows) {
        GTEST_SKIP() << "Windows names are UTF-16 text: no name there is bytes that are not UTF-8";
    }
    // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so a trip through QString text would
    // not give this name back.
    const std::string odd = disk / "B\xff\xfe";
    test_support::makeFolders(odd);
    startProgram();
    browse();
    openFolder(dir1(), odd);
    click("Form2", "Command1");
    EXPECT_EQ(control<gui::FolderField>("Form1", "Text1")->folder(), odd);

    // A run follows so that the saved target can be read back too: the file must hold one line
    // with the same bytes.
    click("Form1", "Command1");
    ASSERT_TRUE(waitForSummary());
    EXPECT_EQ(platform::readLines(platform::programFile(programFolder.path(), engine::kTargetFolderFile)),
              std::vector<std::string>{odd});
}

// Keeps the test's current folder and goes back to it.
class CurrentFolderKept {
public:
    CurrentFolderKept() : kept_(std::filesystem::current_path()) {}
    ~CurrentFolderKept() { std::filesystem::current_path(kept_); }

private:
    std::filesystem::path kept_;
};

TEST_F(Form2Test, AStartFolderThatIsGoneStartsBothWindowsListsAtTheRootOfItsDrive) {
    // One case below leaves the process in a deleted folder; the destructor takes it back even
    // when an ASSERT returns early, so later tests start from a folder that exists.
    const CurrentFolderKept kept;
    const std::string card = disk / "card";
    test_support::makeFolders(card);
    struct Case {
        const char* what;
        // A function, not a ready catalog, so that each case changes the current folder only when
        // its turn comes, just before startProgram().
        std::function<gui::DriveCatalog()> drivesAtStart;
        std::string root;
    };
    // The folder card/jobs is never made. Both roots contain it, the disk's root and `card`, and
    // the expected answer is the nearer one, `card`.
    std::vector<Case> cases = {
        {"no longer there when a list opens, on a drive that is a mount point",
         [&] { return gui::DriveCatalog{{rootOf(disk.path()), card}, disk / "card/jobs"}; }, card},
    };
    // Windows keeps a process's current folder from deletion.
    if (platform::hostStyle() == platform::PathStyle::Posix) {
        cases.push_back({"the process's folder was deleted before the start",
                         [] {
                             {
                                 // The inner block ends while the process is still inside the
                                 // temporary folder, which is removed there, so
                                 // desktopDriveCatalog() runs with a current folder that no longer
                                 // exists.
                                 const test_support::TempDir deleted;
                                 std::filesystem::current_path(deleted.path());
                             }
                             return gui::desktopDriveCatalog();
                         },
                         "/"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drives = c.drivesAtStart();
        startProgram();
        browse();
        for (const char* window : {"Form1", "Form2"}) {
            SCOPED_TRACE(window);
            EXPECT_EQ(control<FolderList>(window, "Dir1")->path(), c.root);
            EXPECT_EQ(control<QComboBox>(window, "Drive1")->currentText().toStdString(), c.root);
        }
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(Form2Test, TheRootOfDriveAIsRefusedOnWindowsButAFolderBelowItIsTaken) {
    for (const std::string floppy : {"A:\\", "a:\\"}) {
        SCOPED_TRACE(floppy);
        messages.shown.clear();
        // Paths are judged by Windows rules whatever the host, and the made-up listing below means
        // that no real drive A: or C: is needed. Both spellings of the drive letter are tried, yet
        // the message names it as A: for either.
        style = PathStyle::Windows;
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
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form2"});
        // The refusal comes after the target has been set: Text1 already holds the root, the
        // browser shows again, and Cancel does not bring C:\JOBS back.
        EXPECT_EQ(target(), floppy);

        click("Form2", "Command2");
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
        EXPECT_EQ(target(), floppy) << "Cancel after the message keeps the drive's root";

        browse();
        openFolder(dir1(), floppy + "DRAWINGS");
        click("Form2", "Command1");
        // The list was last cleared at the top of the loop, so a count of 1 is still the first
        // refusal.
        EXPECT_EQ(messages.shown.size(), 1u) << "no second message";
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
        EXPECT_EQ(target(), floppy + "DRAWINGS");
    }
}

TEST_F(Form2Test, ADriveOfferedWhenTheListWasOpenedButGoneWhenChosenGivesItsMessage) {
    const std::string card = disk / "card";
    test_support::makeFolders(card);
    bool pulled = false;
    // Captured by reference, so that setting `pulled` later makes the same card, readable until
    // then, fail.
    subfolders = [&](const std::string& folder) {
        if (pulled && folder == card) throw test_support::deviceUnavailableFailure(folder);
        return platform::subfoldersOf(folder);
    };
    std::vector<std::string> plugged = {rootOf(disk.path())};
    // The first member gives the roots at the start, the last a function asked for the present
    // ones. Opening the drop-down asks it, so the count goes from 1 to 2 once `card` is added.
    drives = {plugged, disk.path(), [&plugged] { return plugged; }};
    startProgram();
    browse();
    plugged.push_back(card);
    drive1()->showPopup();
    ASSERT_EQ(drive1()->count(), 2) << "the card plugged in since the start";
    pulled = true;
    drive1()->setCurrentIndex(1);
    drive1()->hidePopup();

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Device Unavailable");
    EXPECT_EQ(messages.shown[0].title, "Ostrawn Backup");
    EXPECT_EQ(visibleWindows(), std::vector<std::string>{"Form1"});
    EXPECT_EQ(drive1()->currentText().toStdString(), card) << "the drive list goes on showing the drive that failed";
}

TEST_F(Form2Test, OnPosixNoFolderIsTheRootOfDriveA) {
    style = PathStyle::Posix;
    // An empty listing keeps the test off the host's real root folder. "/" is a drive's root here
    // too, but has no letter A, so it is taken without a message.
    subfolders = [](const std::string&) { return std::vector<std::string>{}; };
    drives = {{"/"}, "/"};
    startProgram();
    browse();
    click("Form2", "Command1");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(target(), "/");
}

}  // namespace
}  // namespace gui_test
