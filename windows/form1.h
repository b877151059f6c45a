#pragma once

#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <string>

#include "engine/backup_run.h"
#include "windows/program_window.h"
#include "windows/user_input_drop.h"
#include "windows/window_services.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace windows {

class DriveList;
class FolderList;
class SortedListBox;
class ProgressField;
class Form2;
class Form3;

// The main window: the source folders, the target folder and the switch for
// all file types live in its controls. Its initialization loads the saved
// selection. It creates the browser on the first Browse and the summary when
// the first run ends, and owns both.
class Form1 : public ProgramWindow, public engine::RunObserver {
    Q_OBJECT
public:
    explicit Form1(const WindowServices& services);
    ~Form1() override;

    // The browser's OK: the chosen folder becomes the target (Text1).
    void setTargetFolder(const std::string& folder);

    // The run's progress text, posted from the run's workers, into Text2
    // (no more often than a screen can show it; the last text always stands).
    void showProgress(const std::string& text) override;
    // Shown on the window's thread; returns once the user has closed it.
    void reportRunFailure(const platform::Failure& failure) override;

protected:
    void escapePressed() override;
    void closedByFrame() override;

private:
    void initialize();
    engine::RunCounts runWithInputDropped(const engine::Selection& selection);
    void paintProgress(const std::string& text);
    Form2& browser();
    Form3& summary();

    // One handler per control event.
    void driveChanged();    // Drive1
    void folderChanged();   // Dir1
    void addFolder();       // Command5
    void clearItem();       // Command6
    void clearList();       // Command3
    void browse();          // Command4
    void startBackup();     // Command1
    void cancel();          // Command2
    void viewLogFile();     // Command7
    void openWebAddress();  // Label4

    WindowServices services_;
    DriveList* drive1_;
    FolderList* dir1_;
    SortedListBox* list1_;
    QLabel* label6_;
    QLineEdit* text1_;
    QCheckBox* check1_;
    ProgressField* text2_;
    std::unique_ptr<Form2> browser_;
    std::unique_ptr<Form3> summary_;
    QElapsedTimer sinceProgressShown_;
    std::optional<std::string> unshownProgress_;
    std::optional<UserInputDrop> inputDrop_;
};

}  // namespace windows
