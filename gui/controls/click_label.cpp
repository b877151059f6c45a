/*
 * Turns a mouse release, a key press and an assistive "Press" into the one signal clicked(). The
 * constructor installs the factory through which Qt makes a LinkAccessible for the label, and that
 * object acts through click(). Painting adds only the focus frame.
 */
#include "gui/controls/click_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "gui/controls/accessible_names.h"

namespace gui {

namespace {

class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(ClickLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? static_cast<QLabel*>(widget())->text() : own;
    }
    // The first action is the one a screen reader takes as the default.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            static_cast<ClickLabel*>(widget())->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
};

}  // namespace

// Each label asks for the factory, but only the first request installs it. QLabel by itself takes
// no focus, so without the policy no key would arrive here.
ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    installAccessibleFactory(accessibleOf<ClickLabel, LinkAccessible>);
    setFocusPolicy(Qt::StrongFocus);
}

// Qt sends the release to the label that was pressed even when the pointer has left it: on a label
// 80 pixels wide, a release at x = 90 is no click.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Enter on the keypad arrives with KeypadModifier, so that one is masked out; Ctrl+Enter still
    // goes to QLabel.
    if (press && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Taken, so the window's default button does not take Enter too.
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = contentsRect();
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

}  // namespace gui
