#pragma once

namespace gui {

// Lets assistive technology see a FolderList as the user does: a list whose
// items are the folders shown, each told as the open folder, one it lies in
// ("above the open folder") or one of its subfolders ("in the open folder"),
// with "Press" to open it (the double click) and "SetFocus" to highlight it.
// Installs its factory once; later calls do nothing.
void installFolderListAccessibility();

}  // namespace gui
