#include "gui/controls/progress_field.h"

#include "gui/window_layout.h"

namespace gui {

ProgressField::ProgressField(QWidget* parent) : QLineEdit(parent) {
    setEnabled(false);
    // Its own white first, so that the dark blue is judged against it.
    setWhiteBackground(this);
    setTextColour(this, QColor(0, 0, 192));
}

}  // namespace gui
