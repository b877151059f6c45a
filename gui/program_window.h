#pragma once

#include <QAccessible>
#include <QDialog>
#include <QMargins>
#include <QRect>

#include "gui/window_layout.h"

namespace gui {

// Where a window goes on a screen whose free area (less panels and docks) is
// `available`: the client area `area`, with its frame's `frame` around it, is
// kept where it wholly fits; otherwise it is moved in by the least that
// brings it inside, and only a window larger than the free area is shrunk
// to it, its top left corner on the free area's.
QRect keptOnScreen(const QRect& area, const QMargins& frame, const QRect& available);

// What the three windows share: a top-level window with the ordinary
// resizable frame (system menu, minimise, maximise, close), the program icon,
// and its client area at a fixed place. A dialog, so that default buttons and
// Enter work; it is shown without being modal.
class ProgramWindow : public QDialog {
    Q_OBJECT
public:
    // `role` is what assistive technology is told the window is: the main
    // window a window of its own, the others dialogs in its place.
    ProgramWindow(const char* name, const char* caption, Twips clientArea,
                  QAccessible::Role role = QAccessible::Dialog);

    QAccessible::Role accessibleRole() const { return role_; }

    // Esc: the window's cancel button, if it has one.
    void reject() override;

    // Shown, the window is first kept on its screen (keptOnScreen): at its
    // own place where that fits, so a small screen or a large scale factor
    // still shows every control, and a window the user moved stays put.
    void setVisible(bool visible) override;

protected:
    virtual void escapePressed() = 0;
    // The close button or system menu of the frame.
    virtual void closedByFrame() = 0;

    void closeEvent(QCloseEvent* event) override;

private:
    QAccessible::Role role_;
};

}  // namespace gui
