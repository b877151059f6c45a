#include "gui/controls/accessible_names.h"

#include <QAbstractButton>
#include <QLabel>
#include <set>

namespace gui {

QString withoutAccessKeys(const QString& caption) {
    QString read;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A mark at the very end marks nothing and is drawn as it stands.
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        read += caption[i];
    }
    return read;
}

void nameControls(QWidget& window) {
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A label's own name is its text, which follows what it shows.
        if (!control->accessibleName().isEmpty() || qobject_cast<QLabel*>(control) != nullptr) continue;
        const auto* button = qobject_cast<QAbstractButton*>(control);
        if (button != nullptr && !button->text().isEmpty()) {
            control->setAccessibleName(withoutAccessKeys(button->text()));
        } else {
            control->setAccessibleName(control->toolTip());
        }
    }
}

void installAccessibleFactory(QAccessible::InterfaceFactory factory) {
    // Only on the window's thread, as every widget is made.
    static std::set<QAccessible::InterfaceFactory> installed;
    if (installed.insert(factory).second) QAccessible::installFactory(factory);
}

}  // namespace gui
