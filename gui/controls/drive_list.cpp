#include "gui/controls/drive_list.h"

#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace gui {

DriveList::DriveList(DriveCatalog catalog, platform::PathStyle style, QWidget* parent)
    : QComboBox(parent), catalog_(std::move(catalog)), style_(style) {
    for (const std::string& root : catalog_.roots) addItem(QString::fromStdString(root));
    setCurrentIndex(static_cast<int>(catalog_.driveHolding(style_, catalog_.startFolder)));
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::changed);
}

const std::string& DriveList::chosenDrive() const {
    return catalog_.roots.at(static_cast<std::size_t>(currentIndex()));
}

std::string DriveList::chosenDriveFolder() const {
    return catalog_.currentFolderOf(style_, static_cast<std::size_t>(currentIndex()));
}

void DriveList::showPopup() {
    listCurrentDrives();
    QComboBox::showPopup();
}

void DriveList::listCurrentDrives() {
    if (!catalog_.currentRoots) return;
    std::vector<std::string> roots = catalog_.currentRoots();
    const std::string chosen = chosenDrive();
    auto at = std::find(roots.begin(), roots.end(), chosen);
    // The host lists its drives in order; the chosen one goes where it was.
    if (at == roots.end()) at = roots.insert(std::lower_bound(roots.begin(), roots.end(), chosen), chosen);
    const int index = static_cast<int>(at - roots.begin());
    // The same drive stays chosen: no change to tell.
    const QSignalBlocker quiet(this);
    clear();
    for (const std::string& root : roots) addItem(QString::fromStdString(root));
    setCurrentIndex(index);
    catalog_.roots = std::move(roots);
}

void DriveList::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Styles paint a combo box that takes no typing as a button; its frame
    // and field are those of one that does, its text that of one that does not.
    option.editable = true;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.editable = false;
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace gui
