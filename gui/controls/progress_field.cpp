/*
 * Disables the box and colours its text when it is built.
 */
#include "gui/controls/progress_field.h"

#include "gui/window_layout.h"

namespace gui {

ProgressField::ProgressField(QWidget* parent) : QLineEdit(parent) {
    setEnabled(false);
    setTextColour(this, QColor(0, 0, 192));
}

}  // namespace gui
