#include "gui/controls/progress_field.h"

#include <QAccessibleWidget>

#include "gui/controls/accessible_names.h"
#include "gui/window_layout.h"

namespace gui {

namespace {

// A progress bar that takes no input, rather than a disabled text box,
// which screen readers pass over.
class ProgressAccessible : public QAccessibleWidget {
public:
    explicit ProgressAccessible(ProgressField* field) : QAccessibleWidget(field, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<QLineEdit*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.disabled = false;
        state.readOnly = true;
        return state;
    }
};

}  // namespace

ProgressField::ProgressField(QWidget* parent, Clock clock) : QLineEdit(parent), clock_(std::move(clock)) {
    installAccessibleFactory(accessibleOf<ProgressField, ProgressAccessible>);
    setEnabled(false);
    // Its own white first, so that the dark blue is judged against it.
    setWhiteBackground(this);
    setTextColour(this, QColor(0, 0, 192));
}

void ProgressField::showProgress(const QString& text) {
    setText(text);
    const auto now = clock_();
    if (lastTold_ && now - *lastTold_ < kTellingPause) return;
    lastTold_ = now;
    setAccessibleDescription(text);
}

}  // namespace gui
