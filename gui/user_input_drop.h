#pragma once

#include <QObject>
#include <cstdint>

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

    // Serves, on the window's thread, every event queued so far (posted, of
    // any priority, or held for the window system) and every event those
    // queue in turn, the input among them dropped, and returns after a pass
    // that found nothing to serve: input given up to then cannot be served
    // once the drop has gone. A queue that never runs dry (a stream of
    // input, a timer of no interval) is served for kMostPasses passes at
    // most, so that it cannot hold the window. Fails with nothing.
    void serveQueued();

    static constexpr int kMostPasses = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every event that has reached the application's filters, input or not.
    std::uint64_t seen_ = 0;
};

}  // namespace gui
