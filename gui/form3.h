#pragma once

#include "engine/backup_run.h"
#include "gui/program_window.h"
#include "gui/window_services.h"

class QLabel;

namespace gui {

class Form1;

// The completion summary, shown in place of the main window when a run ends.
// Created when the first run ends, afterwards only hidden and shown.
class Form3 : public ProgramWindow {
    Q_OBJECT
public:
    Form3(Form1& main, const WindowServices& services);

    // Writes the run's three counts and shows the window.
    void showCounts(const engine::RunCounts& counts);

protected:
    void escapePressed() override;
    void closedByFrame() override;

private:
    // One handler per control event.
    void continueWithMain();  // Command1
    void exitProgram();       // Command2
    void viewLogFile();       // Command3

    Form1& main_;
    WindowServices services_;
    // The counts, and beside each its caption.
    QLabel* label2_;
    QLabel* label3_;
    QLabel* label4_;
    QLabel* label6_;
    QLabel* label5_;
    QLabel* label7_;
};

}  // namespace gui
