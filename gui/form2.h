#pragma once

#include "gui/program_window.h"
#include "gui/window_services.h"

namespace gui {

class DriveList;
class FolderList;
class Form1;

// The target folder browser, shown in place of the main window. Created on
// the first Browse and afterwards only hidden and shown, so its drive and
// folder stay where the user left them.
class Form2 : public ProgramWindow {
    Q_OBJECT
public:
    Form2(Form1& main, const WindowServices& services);

protected:
    // The browser has no cancel button: Esc does nothing.
    void escapePressed() override {}
    void closedByFrame() override;
    // There is no default button: Enter presses a button only while it has
    // the focus, and does nothing elsewhere.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void giveWayToMain();

    // One handler per control event.
    void driveChanged();  // Drive1
    void ok();            // Command1
    void cancel();        // Command2

    Form1& main_;
    WindowServices services_;
    DriveList* drive1_;
    FolderList* dir1_;
};

}  // namespace gui
