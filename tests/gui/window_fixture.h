#pragma once

#include <gtest/gtest.h>

#include <QListWidgetItem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/listing.h"
#include "tests/support/recording_starter.h"
#include "tests/support/temp_dir.h"
#include "gui/controls/folder_list.h"
#include "gui/form1.h"
#include "gui/window_services.h"

namespace gui_test {

struct Message {
    std::string text;
    gui::MessageIcon icon;
    std::string title;
    std::vector<std::string> visibleWindows;  // the program's windows shown meanwhile
};

// Records each message box instead of showing it, with the windows visible at
// that moment; `whileShown`, when set, stands for what the user does while the
// box is up.
class RecordedMessages : public gui::MessageBoxes {
public:
    void show(const std::string& text, gui::MessageIcon icon, const std::string& title) override;
    std::vector<Message> shown;
    std::function<void()> whileShown;
};

class RecordedEnd : public gui::ProgramEnd {
public:
    void end() override { ++ends; }
    int ends = 0;
};

// The names of the program's windows that are visible now, in name order.
std::vector<std::string> visibleWindows();

QWidget* findWindow(const char* name);

// Serves events until the completion summary is shown: a run goes on after
// the click that starts it has returned. False when it is not shown within a
// minute.
[[nodiscard]] bool waitForSummary();

template <class Control>
Control* control(const char* window, const char* name) {
    Control* found = findWindow(window)->findChild<Control*>(name);
    EXPECT_NE(found, nullptr) << window << "." << name;
    return found;
}

// Presses a key where the window's focus is, as the user's keyboard would.
void pressKey(const char* window, Qt::Key key);

void click(const char* window, const char* button);

// The paths of the folders a folder list shows, from the top.
std::vector<std::string> shownFolders(const gui::FolderList& list);

// A single click or a double click on the folder with `path` in a folder list.
void highlightFolder(gui::FolderList* list, const std::string& path);
void openFolder(gui::FolderList* list, const std::string& path);

// The root of the drive that holds `path`, in the host's path form.
std::string rootOf(const std::string& path);

// A program folder and a folder tree to browse (`disk`, the start folder),
// with every service of the windows recorded.
class WindowTest : public ::testing::Test {
protected:
    WindowTest();

    gui::WindowServices services();
    // Creates the main window as the program's start does, and shows it.
    gui::Form1& startProgram();
    void writeSelection(const std::string& target, const std::vector<std::string>& sources);

    test_support::TempDir programFolder;
    test_support::TempDir disk;
    RecordedMessages messages;
    RecordedEnd end;
    test_support::RecordingStarter starter;
    platform::PathStyle style = platform::hostStyle();
    gui::DriveCatalog drives;
    gui::SubfolderLister subfolders = platform::subfoldersOf;
    engine::FlushTarget flush = platform::flushFileSystem;
    engine::RunSettings runSettings;
    std::unique_ptr<gui::Form1> program;
};

}  // namespace gui_test
