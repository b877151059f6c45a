#pragma once

#include <QPushButton>

namespace gui {

// A push button whose caption is never cut: where the style's contents area
// is lower than a line of the button's font (a button of 255 twips in the
// windows' Arial bold, whose frame Windows' style draws thick), the caption
// is placed in the button's whole height inside its outer frame edge,
// centred there as the style centres it. Elsewhere it paints as any push
// button.
class WholeCaptionButton : public QPushButton {
public:
    WholeCaptionButton(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace gui
