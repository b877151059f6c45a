/*
 * Sets up a disabled line edit with blue text, which the user cannot edit.
 */
#include "windows/controls/progress_field.h"

#include "windows/window_layout.h"

namespace windows {

ProgressField::ProgressField(QWidget* parent) : QLineEdit(parent) {
    setEnabled(false);
    setTextColour(this, QColor(0, 0, 192));
}

}  // namespace windows
