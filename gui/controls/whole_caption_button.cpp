#include "gui/controls/whole_caption_button.h"

#include <QStyleOptionButton>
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
    // the button's whole height within its outer edge, the caption centred
    // there. The text is cut at that place's edges, and a hinted face's
    // descenders reach below the line its metrics give, so the place is not
    // narrowed to one line.
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    label.setTop(inside.top());
    label.setBottom(inside.bottom());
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
