#pragma once

#include <string>

#include "gui/window_services.h"

namespace bench {

// A message box would wait for a user who is not there: its text goes to
// stderr and the measurement counts as failed.
class ReportedMessages : public gui::MessageBoxes {
public:
    void show(const std::string& text, gui::MessageIcon icon, const std::string& title) override;
    bool shown = false;
};

// Nothing in a measurement asks the program to end; should a window do so,
// the measurement is over and its figures are read all the same.
class NoEnd : public gui::ProgramEnd {
public:
    void end() override {}
};

}  // namespace bench
