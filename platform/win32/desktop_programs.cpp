/*
 * Builds argument lists for Windows' own programs; the opener is given the shortcut file, not the
 * address.
 */
#include "platform/desktop_programs.h"

namespace platform {

std::vector<std::string> textEditorCommand(const std::string& path) { return {"notepad", path}; }

std::vector<std::string> urlOpenerCommand(const std::string& shortcutPath, const std::string&) {
    return {"rundll32.exe", "shdocvw.dll,OpenURL", shortcutPath};
}

}  // namespace platform
