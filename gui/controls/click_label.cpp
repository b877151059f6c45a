/*
 * Counts a click when the left button is released inside the label, so dragging off first cancels
 * it.
 */
#include "gui/controls/click_label.h"

#include <QMouseEvent>

namespace gui {

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace gui
