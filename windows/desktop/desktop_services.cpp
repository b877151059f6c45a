/*
 * Fills WindowServices by position, joining the host's path style, drives and folder listing to
 * what the caller passes in; the values must stay in the order that type expects.
 */
#include "windows/desktop/desktop_services.h"

#include "platform/program_starter.h"
#include "platform/listing.h"
#include "windows/desktop/drive_catalog.h"

namespace windows {

WindowServices desktopServices(const std::string& programFolder, MessageBoxes& messages, ProgramEnd& end,
                               engine::FlushTarget flush, platform::ProgramStarter& starter) {
    return {platform::hostStyle(), programFolder, desktopDriveCatalog(), platform::subfoldersOf,
            starter,               messages,      end,                   std::move(flush)};
}

}  // namespace windows
