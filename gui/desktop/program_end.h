#pragma once

#include "gui/window_services.h"

namespace gui {

// Leaves the application's event loop, which ends the program.
class QuitApplication : public ProgramEnd {
public:
    void end() override;
};

}  // namespace gui
