/*
 * Builds argument lists that hand a file path or an address to xdg-open.
 */
#include "platform/desktop_programs.h"

namespace platform {

std::vector<std::string> textEditorCommand(const std::string& path) { return {"xdg-open", path}; }

std::vector<std::string> urlOpenerCommand(const std::string&, const std::string& address) {
    return {"xdg-open", address};
}

}  // namespace platform
