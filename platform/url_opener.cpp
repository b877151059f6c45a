/*
 * Takes the address from the first line that starts with URL= and starts the host's opener command
 * for it.
 */
#include "platform/url_opener.h"

#include <cerrno>

#include "platform/desktop_programs.h"
#include "platform/failure.h"
#include "platform/text_file.h"

namespace platform {

void openInternetShortcut(const std::string& shortcutPath, ProgramStarter& starter) {
    std::string address;
    for (const std::string& line : readLines(shortcutPath)) {
        if (line.rfind("URL=", 0) == 0) {
            address = line.substr(4);
            break;
        }
    }
    // An empty first URL= line also ends the search, so it fails like a missing one.
    if (address.empty()) throw Failure(kReading, EINVAL, "The shortcut holds no address", shortcutPath);
    starter.start(urlOpenerCommand(shortcutPath, address));
}

}  // namespace platform
