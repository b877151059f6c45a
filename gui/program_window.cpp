#include "gui/program_window.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "gui/controls/accessible_names.h"
#include "gui/program_icon.h"

namespace gui {

namespace {

class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(ProgramWindow* window) : QAccessibleWidget(window, window->accessibleRole()) {}
};

}  // namespace

ProgramWindow::ProgramWindow(const char* name, const char* caption, Twips clientArea, QAccessible::Role role)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint),
      role_(role) {
    installAccessibleFactory(accessibleOf<ProgramWindow, WindowAccessible>);
    place(this, name, clientArea);
    setWindowTitle(QString::fromUtf8(caption));
    setWindowIcon(programIcon());
}

QRect keptOnScreen(const QRect& area, const QMargins& frame, const QRect& available) {
    const QRect framed = area.marginsAdded(frame);
    if (available.contains(framed)) return area;
    const int width = std::min(framed.width(), available.width());
    const int height = std::min(framed.height(), available.height());
    // Moved in by the least: the right or bottom edge pulled in first, then
    // the left or top edge, which wins where the window is the larger.
    const int left = std::max(available.left(), std::min(framed.left(), available.right() + 1 - width));
    const int top = std::max(available.top(), std::min(framed.top(), available.bottom() + 1 - height));
    return QRect(left, top, width, height).marginsRemoved(frame);
}

void ProgramWindow::reject() { escapePressed(); }

void ProgramWindow::setVisible(bool visible) {
    if (visible) {
        QScreen* screen = QGuiApplication::screenAt(geometry().center());
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            // Known once the window has been shown with its frame; before
            // that the frame is taken as nothing, and the desktop puts it
            // round the client area's place.
            const QRect frame = frameGeometry();
            const QRect client = geometry();
            const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                                   frame.right() - client.right(), frame.bottom() - client.bottom());
            const QRect kept = keptOnScreen(client, margins, screen->availableGeometry());
            if (kept != client) setGeometry(kept);
        }
    }
    QDialog::setVisible(visible);
}

void ProgramWindow::closeEvent(QCloseEvent* event) {
    // The window decides for itself whether it goes; it never just vanishes.
    event->ignore();
    closedByFrame();
}

}  // namespace gui
