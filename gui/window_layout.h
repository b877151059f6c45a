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

void setTextColour(QWidget* control, const QColor& colour);
// The field of a list, a text box or a drive list is painted white.
void setWhiteBackground(QWidget* control);

// A button or label in the windows' font, placed and named; `caption` marks
// its access key with "&". A label's text is drawn from its top left corner.
QPushButton* makeButton(QWidget* window, const char* name, const char* caption, Twips where, const char* tip);
QLabel* makeLabel(QWidget* window, const char* name, const char* caption, Twips where);

// Sets the tab order to `order`. Controls that never take the focus (labels)
// may stand in it at their place; they are passed over.
void setTabChain(std::initializer_list<QWidget*> order);

}  // namespace gui
