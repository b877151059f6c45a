#include "gui/controls/whole_caption_button.h"

#include <QStyleOptionButton>
#include <algorithm>
#include <QStylePainter>

namespace gui {

WholeCaptionButton::WholeCaptionButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void WholeCaptionButton::paintEvent(QPaintEvent* event) {
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int line = fontMetrics().height();
    if (label.height() >= line) {
        QPushButton::paintEvent(event);
        return;
    }
    // The style's own steps for a push button, but for the label's place:
    // as high as a line, centred on the button, and within its outer edge.
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    label.setTop(inside.top() + (inside.height() - std::min(line, inside.height())) / 2);
    label.setHeight(std::min(line, inside.height()));
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    QStyleOptionButton caption = option;
    caption.rect = label;
    painter.drawControl(QStyle::CE_PushButtonLabel, caption);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        focus.backgroundColor = option.palette.button().color();
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace gui
