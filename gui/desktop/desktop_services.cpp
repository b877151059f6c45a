/*
 * Gathers what the windows need from the host and the caller into one WindowServices.
 */
#include "gui/desktop/desktop_services.h"

#include "platform/program_starter.h"
#include "platform/listing.h"
#include "gui/desktop/drive_catalog.h"

namespace gui {

WindowServices desktopServices(const std::string& programFolder, MessageBoxes& messages, ProgramEnd& end,
                               engine::FlushTarget flush, platform::ProgramStarter& starter) {
    // The values are matched to the members by position, so their order here must follow the
    // struct's declaration.
    return {platform::hostStyle(), programFolder, desktopDriveCatalog(), platform::subfoldersOf,
            starter,               messages,      end,                   std::move(flush),
            {}};
}

}  // namespace gui
