#include "gui/desktop/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "gui/program_icon.h"

namespace gui {

void DesktopMessageBoxes::show(const std::string& text, MessageIcon icon, const std::string& title) {
    const QMessageBox::Icon shown =
        icon == MessageIcon::Critical ? QMessageBox::Critical : QMessageBox::Information;
    // Standing over the active window, if any; a window that hid itself for the
    // message may still be the active one for a moment, and is passed over.
    QWidget* over = QApplication::activeWindow();
    if (over != nullptr && !over->isVisible()) over = nullptr;
    QMessageBox box(shown, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok, over);
    // Shown while no window is, it has no owner to take the icon from.
    box.setWindowIcon(programIcon());
    box.exec();
}

}  // namespace gui
