/*
 * Drives the folder lists of Form1 and Form2 by keyboard and checks which keys open the
 * highlighted folder and which leave the open path alone. Each test starts the program through
 * folderList, presses Down to highlight alpha, and then sends the key under test. The fixture
 * holds the claim on the program folder throughout, so a key press that reaches Start Backup
 * leaves a message that backupStarted can find.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "gui/program_start.h"
#include "tests/support/host_fixture.h"
#include "tests/gui/window_fixture.h"

namespace gui_test {
namespace {

using gui::FolderList;

// The start folder holds two folders; Down highlights the first of them.
class FolderKeysTest : public WindowTest {
protected:
    FolderKeysTest() {
        test_support::makeFolders(disk / "alpha");
        test_support::makeFolders(disk / "beta");
    }

    FolderList* folderList(const char* window) {
        startProgram();
        // Form2 is reached through Form1's Command4. The name is wrapped in a std::string because
        // == on two char pointers would compare addresses.
        if (std::string(window) == "Form2") click("Form1", "Command4");
        return control<FolderList>(window, "Dir1");
    }

    // Reads the item's stored path, not its caption, so the result compares with a full path. An
    // item must be current, so press Down first: currentItem() is null otherwise.
    std::string highlighted(const FolderList& list) {
        return list.currentItem()->data(Qt::UserRole).toByteArray().toStdString();
    }

    // The program folder is held as by another run, so that a Start Backup
    // would say so at once, before its click returns.
    bool backupStarted() {
        for (const Message& shown : messages.shown) {
            // rfind from position 0 can match at the start of the text alone, so this is a "begins
            // with" test.
            if (shown.text.rfind("Another backup run", 0) == 0) return true;
        }
        return false;
    }

    // Must stay declared before heldByAnotherRun, whose initialiser uses it. Being separate from
    // messages, it keeps anything the claim records out of the counts the tests make.
    RecordedMessages lockMessages;
    std::optional<platform::FileLock> heldByAnotherRun = gui::claimProgramFolder(programFolder.path(), lockMessages);
};

TEST_F(FolderKeysTest, EnterAndSpaceOpenTheHighlightedFolderRightOnlyHighlightsInBothWindows) {
    struct Case {
        const char* window;
        Qt::Key key;
        const char* keyName;
        bool opens;
    };
    const Case cases[] = {
        {"Form1", Qt::Key_Return, "Return", true}, {"Form1", Qt::Key_Enter, "Enter", true},
        {"Form1", Qt::Key_Space, "Space", true},   {"Form1", Qt::Key_Right, "Right", false},
        {"Form2", Qt::Key_Return, "Return", true}, {"Form2", Qt::Key_Enter, "Enter", true},
        {"Form2", Qt::Key_Space, "Space", true},   {"Form2", Qt::Key_Right, "Right", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.keyName);
        FolderList* list = folderList(c.window);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(highlighted(*list), disk / "alpha");
        ASSERT_EQ(list->path(), disk.path()) << "the arrow only highlights";

        QTest::keyClick(list, c.key);
        EXPECT_EQ(list->path(), c.opens ? disk / "alpha" : disk.path());
        if (!c.opens) {
            EXPECT_EQ(highlighted(*list), disk / "alpha");
        }
        if (std::string(c.window) == "Form1") {
            EXPECT_EQ(control<QLabel>("Form1", "Label6")->text().toStdString(), list->path());
        }
        EXPECT_EQ(visibleWindows(), std::vector<std::string>{c.window});
        EXPECT_FALSE(backupStarted());
        // No run has written its progress here, a second sign beside backupStarted.
        EXPECT_EQ(control<QLineEdit>("Form1", "Text2")->text(), "Awaiting Selection");
        EXPECT_TRUE(messages.shown.empty());
        // The list pointer is not used past this point, as each case fetches its own. The messages
        // outlive the program and are emptied for the next case.
        program.reset();
        messages.shown.clear();
    }
}

TEST_F(FolderKeysTest, EnterInTheMainWindowOutsideTheFolderListStillPressesStartBackup) {
    FolderList* list = folderList("Form1");
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(control<QWidget>("Form1", "List1"), Qt::Key_Return);
    EXPECT_TRUE(backupStarted());
    EXPECT_EQ(list->path(), disk.path()) << "a highlighted folder is not opened from elsewhere";
}

TEST_F(FolderKeysTest, AFolderThatCannotBeOpenedByEnterIsReportedAndThePathKept) {
    FolderList* list = folderList("Form1");
    QTest::keyClick(list, Qt::Key_Down);
    // Removed after it was highlighted, so the list still offers a folder that is no longer there.
    std::filesystem::remove(disk / "alpha");
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(list->path(), disk.path());
    // Had Enter also reached Start Backup, the held folder would have added a second message.
    ASSERT_EQ(messages.shown.size(), 1u) << "the folder's failure alone, no run";
    EXPECT_NE(messages.shown[0].text.find("alpha"), std::string::npos) << messages.shown[0].text;
}

}  // namespace
}  // namespace gui_test
