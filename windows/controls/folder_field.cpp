/*
 * Shows a folder in a disabled line edit and keeps the given string beside the text.
 */
#include "windows/controls/folder_field.h"

namespace windows {

FolderField::FolderField(QWidget* parent) : QLineEdit(parent) { setEnabled(false); }

void FolderField::setFolder(const std::string& folder) {
    folder_ = folder;
    setText(QString::fromStdString(folder));
}

}  // namespace windows
