#pragma once

#include <QObject>

namespace gui {

// While it lives, every user input event of the application (mouse, key,
// wheel, touch, a window's close) is dropped, so that events handled in the
// middle of a long operation answer the window system but not the user, and
// the user's input is not replayed afterwards.
class UserInputDrop : public QObject {
public:
    UserInputDrop();
    ~UserInputDrop() override;
    UserInputDrop(const UserInputDrop&) = delete;
    UserInputDrop& operator=(const UserInputDrop&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace gui
