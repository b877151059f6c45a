#pragma once

namespace gui {

// The maker's web page, shown in the main window and opened through a
// temporary Internet Shortcut.
inline constexpr const char* kMakerAddress = "https://brisquel.example/";

// The shortcut's name in the program folder; one name everywhere, since a file
// system that distinguishes case would see two files otherwise.
inline constexpr const char* kShortcutFile = "TEMP.URL";

}  // namespace gui
