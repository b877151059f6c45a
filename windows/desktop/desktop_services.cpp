#include "windows/desktop/desktop_services.h"

#include "platform/program_starter.h"
#include "platform/listing.h"
#include "windows/desktop/drive_catalog.h"

namespace windows {

WindowServices desktopServices(const std::string& programFolder, MessageBoxes& messages, ProgramEnd& end,
                               engine::FlushTarget flush) {
    return {platform::hostStyle(),          programFolder, desktopDriveCatalog(), platform::subfoldersOf,
            platform::hostProgramStarter(), messages,      end,                   std::move(flush)};
}

}  // namespace windows
