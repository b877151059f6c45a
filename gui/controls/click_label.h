#pragma once

#include <QLabel>

namespace gui {

// A label that reports a click of the left mouse button, and is a link to
// the keyboard and to assistive technology as well: it takes the focus by
// Tab (drawing the focus frame then), Enter and Space on it are a click, and
// its accessible role is a link whose "Press" action clicks it.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    ClickLabel(const QString& text, QWidget* parent);

    // As a click with the mouse.
    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace gui
