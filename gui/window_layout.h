#pragma once

#include <QColor>
#include <QFont>
#include <initializer_list>

class QLabel;
class QPushButton;
class QWidget;

namespace gui {

// A position and size in twips: 1/1440 inch, 15 to a pixel at 96 dots per inch.
struct Twips {
    int left;
    int top;
    int width;
    int height;
};

int pixelsFromTwips(int twips);

// Names the control and places it in its window; nothing moves it afterwards.
void place(QWidget* control, const char* name, Twips where);

// The windows' text font: "Arial" bold, 8.25 point unless told.
QFont arialBold(double points = 8.25);

// WCAG's contrast ratio of two colours: 1 for the same, 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b);
// The least contrast text keeps against its background (WCAG AA).
inline constexpr double kReadableContrast = 4.5;
// `colour` itself where it has kReadableContrast against `background`;
// otherwise the first blend of it towards white (on a dark background) or
// black (on a light one) that has, so the hue stays as near as it can.
QColor readableOn(const QColor& colour, const QColor& background);

// The control's text in `colour`, or in readableOn() it against the
// background the control is drawn on (its palette's background role, as the
// desktop theme gives it unless the control's own is set first).
void setTextColour(QWidget* control, const QColor& colour);
// The field of a list, a text box or a drive list is painted white, and its
// text black (grey, still readable, while the control is disabled), so that
// a dark desktop theme's light text is never drawn on it.
void setWhiteBackground(QWidget* control);

// A button or label in the windows' font, placed and named; `caption` marks
// its access key with "&". A button's caption is drawn whole, descenders
// included, at any of the windows' sizes (WholeCaptionButton); a label's text
// is drawn from its top left corner.
QPushButton* makeButton(QWidget* window, const char* name, const char* caption, Twips where, const char* tip);
QLabel* makeLabel(QWidget* window, const char* name, const char* caption, Twips where);

// Sets the tab order to `order`. Controls that never take the focus (labels)
// may stand in it at their place; they are passed over.
void setTabChain(std::initializer_list<QWidget*> order);

}  // namespace gui
