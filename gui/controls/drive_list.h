#pragma once

#include <QComboBox>
#include <string>

#include "gui/controls/drive_catalog.h"

namespace gui {

// The drive list: the catalog's drives, starting at the drive that holds the
// start folder. changed() is raised when the user chooses another drive.
// Opened, it first asks the catalog for the drives there are now; the drive
// chosen stays chosen, and stays listed while chosen even when it is gone,
// so that choosing it fails as for any drive gone since it was listed. The
// chosen drive is shown in a field in the palette's Base colour, as a list
// box shows its entries, not on a button face.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    DriveList(DriveCatalog catalog, platform::PathStyle style, QWidget* parent);

    // The root of the chosen drive, and the folder it opens at
    // (DriveCatalog::currentFolderOf).
    const std::string& chosenDrive() const;
    std::string chosenDriveFolder() const;

    void showPopup() override;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void listCurrentDrives();

    DriveCatalog catalog_;
    platform::PathStyle style_;
};

}  // namespace gui
