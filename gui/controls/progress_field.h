#pragma once

#include <QLineEdit>
#include <chrono>
#include <optional>
#include <functional>

namespace gui {

// The progress text box: takes no input, shows dark blue text on white. To
// assistive technology it is a progress bar, named by its window, whose
// description is the progress text as last told.
class ProgressField : public QLineEdit {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The least time between two texts told: a screen reader reads a path in
    // about that, so a fast run is told a file now and then, not every one.
    static constexpr std::chrono::milliseconds kTellingPause{3000};

    explicit ProgressField(QWidget* parent, Clock clock = std::chrono::steady_clock::now);

    // Shows `text` at once, and tells it (its accessible description, with
    // the event that it changed) when it is the first, or kTellingPause has
    // passed since the last one told; otherwise it is only shown.
    void showProgress(const QString& text);

private:
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> lastTold_;
};

}  // namespace gui
