#pragma once

#include "gui/window_services.h"

namespace gui {

// The message box of the desktop: modal, one OK button.
class DesktopMessageBoxes : public MessageBoxes {
public:
    void show(const std::string& text, MessageIcon icon, const std::string& title) override;
};

}  // namespace gui
