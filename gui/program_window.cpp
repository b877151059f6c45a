#include "gui/program_window.h"

#include <QCloseEvent>

#include "gui/program_icon.h"

namespace gui {

ProgramWindow::ProgramWindow(const char* name, const char* caption, Twips clientArea)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint) {
    place(this, name, clientArea);
    setWindowTitle(QString::fromUtf8(caption));
    setWindowIcon(programIcon());
}

void ProgramWindow::reject() { escapePressed(); }

void ProgramWindow::closeEvent(QCloseEvent* event) {
    // The window decides for itself whether it goes; it never just vanishes.
    event->ignore();
    closedByFrame();
}

}  // namespace gui
