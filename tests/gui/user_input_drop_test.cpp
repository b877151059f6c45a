#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <limits>
#include <optional>

#include "gui/user_input_drop.h"

namespace gui_test {
namespace {

// Queues a call that queues the next, `depth` deep, the last of them
// posting a key press behind everything else.
void queueKeyInTurn(QLineEdit& field, int depth) {
    QMetaObject::invokeMethod(
        &field,
        [&field, depth] {
            if (depth > 0) {
                queueKeyInTurn(field, depth - 1);
            } else {
                QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"),
                                            std::numeric_limits<int>::min());
            }
        },
        Qt::QueuedConnection);
}

constexpr int kDepth = 5;

// Each pass serves one step of the chain at least: its kDepth + 1 calls,
// then the key.
void serveChain() {
    for (int pass = 0; pass < kDepth + 2; ++pass) QCoreApplication::sendPostedEvents();
}

TEST(UserInputDrop, WhatIsQueuedAndWhatItQueuesInTurnIsServedAndItsInputDropped) {
    QLineEdit field;
    field.show();
    std::optional<gui::UserInputDrop> drop(std::in_place);
    queueKeyInTurn(field, kDepth);
    drop->serveQueued();
    drop.reset();
    serveChain();
    EXPECT_EQ(field.text(), "") << "the key was served while the drop stood";

    // Taken once the drop has gone.
    queueKeyInTurn(field, kDepth);
    serveChain();
    EXPECT_EQ(field.text(), "a");
}

TEST(UserInputDrop, AQueueThatNeverRunsDryHoldsTheWindowForBoundedPasses) {
    int served = 0;
    QObject receiver;
    std::function<void()> again = [&] {
        ++served;
        QMetaObject::invokeMethod(&receiver, again, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&receiver, again, Qt::QueuedConnection);
    gui::UserInputDrop drop;
    drop.serveQueued();
    EXPECT_GE(served, gui::UserInputDrop::kMostPasses);
    // The call still queued finds its receiver gone, and is passed over.
}

}  // namespace
}  // namespace gui_test
