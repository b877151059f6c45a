/*
 * Swallows user input through an event filter on the application object, whose count of events
 * seen also tells serveQueued when to stop.
 */
#include "gui/user_input_drop.h"

#include <QCoreApplication>
#include <QEvent>

namespace gui {

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::ContextMenu:
    // Otherwise the frame's close button would reach ProgramWindow::closeEvent in mid-run.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The application object must exist already; its filters see an event before the receiver does.
UserInputDrop::UserInputDrop() { QCoreApplication::instance()->installEventFilter(this); }

UserInputDrop::~UserInputDrop() { QCoreApplication::instance()->removeEventFilter(this); }

void UserInputDrop::serveQueued() {
    for (int pass = 0; pass < kMostPasses; ++pass) {
        const std::uint64_t before = seen_;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Every posted event queued so far, whatever its priority and
        // whatever the event loop served of them above.
        QCoreApplication::sendPostedEvents();
        // Three queued events raise the count by at least three, so another pass follows; one that
        // delivers nothing ends the loop.
        if (seen_ == before) return;
    }
}

bool UserInputDrop::eventFilter(QObject* watched, QEvent* event) {
    // Counted before the input test, so dropped input also brings another pass.
    ++seen_;
    return isUserInput(event->type()) || QObject::eventFilter(watched, event);
}

}  // namespace gui
