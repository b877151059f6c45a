#pragma once

#include <QDialog>

#include "gui/window_layout.h"

namespace gui {

// What the three windows share: a top-level window with the ordinary
// resizable frame (system menu, minimise, maximise, close), the program icon,
// and its client area at a fixed place. A dialog, so that default buttons and
// Enter work; it is shown without being modal.
class ProgramWindow : public QDialog {
    Q_OBJECT
public:
    ProgramWindow(const char* name, const char* caption, Twips clientArea);

    // Esc: the window's cancel button, if it has one.
    void reject() override;

protected:
    virtual void escapePressed() = 0;
    // The close button or system menu of the frame.
    virtual void closedByFrame() = 0;

    void closeEvent(QCloseEvent* event) override;
};

}  // namespace gui
