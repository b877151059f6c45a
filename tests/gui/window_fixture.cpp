/*
 * Drives the program's windows as a user would and records what they do, for the GUI tests.
 * WindowTest hands its recorders and temporary folders to the windows through services(), and
 * startProgram() creates the main window from them. The helpers then find windows and controls by
 * object name among the application's top-level widgets and send them mouse and key events. Drives
 * or saved selections that a test wants in place at the start must be set before startProgram().
 */
#include "tests/gui/window_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "engine/selection.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace gui_test {

namespace {
const char* const kWindowNames[] = {"Form1", "Form2", "Form3"};
}

void RecordedMessages::show(const std::string& text, gui::MessageIcon icon, const std::string& title) {
    // Recorded before the callback runs, so the callback finds this message in `shown`, and the
    // window list is not affected by what it opens or closes.
    shown.push_back({text, icon, title, visibleWindows()});
    if (whileShown) whileShown();
}

std::vector<std::string> visibleWindows() {
    std::vector<std::string> names;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const std::string name = window->objectName().toStdString();
        if (window->isVisible() && std::find(std::begin(kWindowNames), std::end(kWindowNames), name) !=
                                       std::end(kWindowNames)) {
            names.push_back(name);
        }
    }
    // Qt promises no order for its top-level widgets; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Finds hidden windows as well as visible ones. A missing one fails the test without stopping it,
// and the caller gets null.
QWidget* findWindow(const char* name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name) return window;
    }
    ADD_FAILURE() << "no window " << name;
    return nullptr;
}

bool waitForSummary() {
    // qWaitFor keeps serving events between its checks, which lets the run go on meanwhile; the
    // limit is in milliseconds.
    return QTest::qWaitFor(
        [] {
            const std::vector<std::string> shown = visibleWindows();
            return std::find(shown.begin(), shown.end(), "Form3") != shown.end();
        },
        60000);
}

void pressKey(const char* window, Qt::Key key) {
    QWidget* shown = findWindow(window);
    // A window remembers its focus widget even while it is not the active one; with none set, the
    // window itself gets the key.
    QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, key);
}

void click(const char* window, const char* button) {
    QTest::mouseClick(control<QPushButton>(window, button), Qt::LeftButton);
}

std::vector<std::string> shownFolders(const gui::FolderList& list) {
    std::vector<std::string> paths;
    for (int row = 0; row < list.count(); ++row) {
        paths.push_back(list.item(row)->data(Qt::UserRole).toByteArray().toStdString());
    }
    return paths;
}

namespace {

QListWidgetItem* folderItem(gui::FolderList* list, const std::string& path) {
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toByteArray().toStdString() == path) {
            // The clicks are aimed at a position in the viewport, so a row scrolled out of view
            // has to be brought in first.
            list->scrollToItem(list->item(row));
            return list->item(row);
        }
    }
    ADD_FAILURE() << "folder list does not show " << path;
    return nullptr;
}

}  // namespace

void highlightFolder(gui::FolderList* list, const std::string& path) {
    if (QListWidgetItem* item = folderItem(list, path)) {
        // Item views take mouse events on their viewport, and visualItemRect is in its
        // coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
}

void openFolder(gui::FolderList* list, const std::string& path) {
    if (QListWidgetItem* item = folderItem(list, path)) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
}

std::string rootOf(const std::string& path) {
    return path.substr(0, platform::rootLength(platform::hostStyle(), path));
}

// `drives` reads disk.path(), so `disk` has to stay declared before it in the class.
WindowTest::WindowTest() : drives{{rootOf(disk.path())}, disk.path()} {}

gui::WindowServices WindowTest::services() {
    // The values follow the field order of WindowServices. Each call passes the same fixture
    // members, so windows made from separate calls report to the same recorders.
    return {style, programFolder.path(), drives, subfolders, starter, messages, end, flush, runSettings};
}

gui::Form1& WindowTest::startProgram() {
    // On a second call the new window is built before the old one is destroyed.
    program = std::make_unique<gui::Form1>(services());
    program->show();
    return *program;
}

void WindowTest::writeSelection(const std::string& target, const std::vector<std::string>& sources) {
    platform::writeLinesAtomically(platform::programFile(programFolder.path(), engine::kTargetFolderFile), {target});
    platform::writeLinesAtomically(platform::programFile(programFolder.path(), engine::kFolderListFile), sources);
}

}  // namespace gui_test
