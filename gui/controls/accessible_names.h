#pragma once

#include <QAccessible>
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

// Installs `factory` for the accessible interfaces of the application the
// first time it is given; later calls do nothing.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

// A factory of `Interface` (constructed from a Control*) for the objects of
// class `Control` itself: Qt asks a factory for each class of an object,
// most derived first, so a subclass of it that has a factory of its own
// keeps that.
template <class Control, class Interface>
QAccessibleInterface* accessibleOf(const QString& className, QObject* object) {
    if (className != QLatin1String(Control::staticMetaObject.className())) return nullptr;
    auto* control = qobject_cast<Control*>(object);
    return control == nullptr ? nullptr : new Interface(control);
}

}  // namespace gui
