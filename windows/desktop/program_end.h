#pragma once

#include "windows/window_services.h"

namespace windows {

// Leaves the application's event loop, which ends the program.
class QuitApplication : public ProgramEnd {
public:
    void end() override;
};

}  // namespace windows
