#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "gui/desktop/message_boxes.h"
#include "gui/program_icon.h"

namespace {

// A message box shown while no window of the program is visible has no
// owner whose icon it could take.
TEST(DesktopMessageBoxes, BearTheProgramsIconWhileNoWindowIsVisible) {
    QImage shownIcon;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        shownIcon = box->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        box->accept();
    });
    closer.start(10);
    gui::DesktopMessageBoxes().show("Insufficient Space", gui::MessageIcon::Critical, "Brisquel Drawing Backup");
    EXPECT_EQ(shownIcon, gui::programIconImage(32));
}

}  // namespace
