#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/program_window.h"
#include "gui/window_services.h"

class QCheckBox;
class QLabel;

namespace gui {

class DriveList;
class FolderField;
class FolderList;
class SortedListBox;
class ProgressField;
class Form2;
class Form3;
class RunSession;

// The main window: the source folders, the target folder and the switch for
// all file types live in its controls. Its initialization loads the saved
// selection. It creates the browser on the first Browse and the summary when
// the first run ends, and owns both, and the session of the latest run.
class Form1 : public ProgramWindow {
    Q_OBJECT
public:
    explicit Form1(const WindowServices& services);
    ~Form1() override;

    // The browser's OK: the chosen folder becomes the target (Text1).
    void setTargetFolder(const std::string& folder);

protected:
    void escapePressed() override;
    void closedByFrame() override;

private:
    void initialize();
    Form2& browser();
    Form3& summary();

    // Whether a press of a control is to be answered: not while the window
    // is hidden or its run goes. Presses that are no input events (a screen
    // reader's, an access key's late click) pass by the run's input drop.
    bool answersPresses() const;
    // `handler`, run only when the window answers presses.
    std::function<void()> whenAnswering(void (Form1::*handler)());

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
    FolderField* text1_;
    QCheckBox* check1_;
    ProgressField* text2_;
    std::unique_ptr<Form2> browser_;
    std::unique_ptr<Form3> summary_;
    // Last, so that it goes first: a run still going when the window goes
    // needs services_ and Text2 until its worker has ended.
    std::unique_ptr<RunSession> run_;
};

}  // namespace gui
