#pragma once

#include <QString>

class QWidget;

namespace gui {

// A caption as it is read out: its access-key marks ("&" before a letter)
// taken away, "&&" read as the "&" it draws.
QString withoutAccessKeys(const QString& caption);

// Gives each control of `window` (its direct children) that has no
// accessible name yet the name assistive technology reads for it: a button's
// caption without its access keys, or else the control's tool tip. A label
// keeps the name Qt gives it, its text, so that it follows what the label
// shows. A control with neither caption nor tool tip (a check box whose
// caption is a label beside it, a picture) is left to its window to name.
void nameControls(QWidget& window);

}  // namespace gui
