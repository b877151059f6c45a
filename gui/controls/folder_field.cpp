/*
 * setFolder() replaces the stored bytes and the drawn text together; typing cannot part them,
 * since the field is disabled.
 */
#include "gui/controls/folder_field.h"

namespace gui {

FolderField::FolderField(QWidget* parent) : QLineEdit(parent) { setEnabled(false); }

void FolderField::setFolder(const std::string& folder) {
    folder_ = folder;
    setText(QString::fromStdString(folder));
}

}  // namespace gui
